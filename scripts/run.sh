#!/usr/bin/env bash
# The main command: installs what it needs, builds everything and runs the demo
# game.
#
#   run.sh                     the demo: in a window when a display is reachable,
#                              else the showcase
#   run.sh window              the demo in a window
#   run.sh showcase [SECONDS]  an unattended run under a virtual X server that
#                              prints the HUD's figures once per in-game minute and
#                              writes a screenshot every second to build/demo-screenshots/
#   run.sh sim [ARGS...]       the headless runner build/bin/tavimor-sim ARGS...
#   run.sh package             the addon, ready to unzip into a project, as
#                              build/tavimor-addon-VERSION.zip (builds the
#                              Linux arm64 and Windows x86-64 libraries too)
#   run.sh plot CSV...         figures of a run's --series and --phylogeny files
#                              (scripts/plot.py; -o PREFIX, --format png|svg)
#   run.sh sweep --seeds A..B [--ticks N] [ARGS...]
#                              one runner per seed in parallel into
#                              build/sweeps/NAME/ (scripts/sweep.sh)
#
# Environment: TAVIMOR_SHOWCASE_SECONDS (default 45), and those of
# scripts/godot-runtime.sh (GODOT, TAVIMOR_GODOT_CACHE, ...).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
demo="$root/apps/godot/demo"
runtime="$root/scripts/godot-runtime.sh"
screenshots="$root/build/demo-screenshots"
# The showcase renders this many frames per second of game time; each frame
# renews the pilot's steering, so fewer would let the pilot outrun the camera.
readonly SHOWCASE_FPS=60

log() { printf 'run: %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

build() {
  "$root/scripts/setup.sh"
  mkdir -p "$root/build"
  local build_log="$root/build/build.log"
  log "building (log: build/build.log)"
  if ! "$root/scripts/build.sh" release >"$build_log" 2>&1; then
    tail -n 40 "$build_log" >&2
    die "the build failed; see build/build.log"
  fi
}

# The package holds every platform's libraries.
build_other_platforms() {
  local preset
  for preset in linux-arm64 windows-x86_64; do
    log "building $preset (log: build/build-$preset.log)"
    if ! "$root/scripts/build.sh" "$preset" >"$root/build/build-$preset.log" 2>&1; then
      tail -n 40 "$root/build/build-$preset.log" >&2
      die "the $preset build failed; see build/build-$preset.log"
    fi
  done
}

ensure_engine() {
  "$runtime" ensure
  [[ -f "$demo/addons/tavimor/bin/libtavimor.linux.release.x86_64.so" ]] \
    || die "the build did not install the extension into apps/godot/demo/addons/tavimor/bin/"
}

x11_display_reachable() {
  [[ -n "${DISPLAY:-}" ]] || return 1
  if command -v xdpyinfo >/dev/null 2>&1; then
    xdpyinfo >/dev/null 2>&1
    return
  fi
  local host="${DISPLAY%%:*}" number="${DISPLAY#*:}"
  number="${number%%.*}"
  # A local display has a socket; a remote one cannot be probed without X tools.
  if [[ -z "$host" || "$host" == unix ]]; then
    [[ -S "/tmp/.X11-unix/X$number" ]]
  fi
}

wayland_display_reachable() {
  [[ -n "${WAYLAND_DISPLAY:-}" ]] || return 1
  local socket="$WAYLAND_DISPLAY"
  [[ "$socket" == /* ]] || socket="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket"
  [[ -S "$socket" ]]
}

run_window() {
  log "opening the demo in a window"
  exec "$runtime" run --path "$demo"
}

run_showcase() {
  local seconds="${1:-${TAVIMOR_SHOWCASE_SECONDS:-45}}"
  [[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || die "showcase length must be a whole number of seconds, not '$seconds'"
  rm -rf "$screenshots"
  mkdir -p "$screenshots"
  local showcase_log="$root/build/demo-showcase.log"
  log "no window: running the ${seconds} s showcase under a virtual X server (log: build/demo-showcase.log)"
  # --quit-after bounds a run that a script error would keep alive.
  if ! "$runtime" render --path "$demo" --audio-driver Dummy --fixed-fps "$SHOWCASE_FPS" \
      --quit-after $(((seconds + 10) * SHOWCASE_FPS)) \
      -- --showcase "$seconds" --screenshots "$screenshots" 2>&1 | tee "$showcase_log"; then
    die "the engine failed; see build/demo-showcase.log"
  fi
  grep -q 'SCRIPT ERROR' "$showcase_log" && die "the demo hit a script error; see build/demo-showcase.log"
  grep -q '^showcase: done' "$showcase_log" || die "the showcase did not finish; see build/demo-showcase.log"
  local count
  count=$(find "$screenshots" -name '*.png' | wc -l)
  log "$count screenshots in build/demo-screenshots/"
}

run_demo() {
  ensure_engine
  if x11_display_reachable || wayland_display_reachable; then
    run_window
  fi
  run_showcase
}

mode="${1:-demo}"
[[ $# -gt 0 ]] && shift
case "$mode" in
  demo) build; run_demo ;;
  window) build; ensure_engine; run_window ;;
  showcase) build; ensure_engine; run_showcase "$@" ;;
  sim) build; exec "$root/build/bin/tavimor-sim" "$@" ;;
  package) build; build_other_platforms; "$root/scripts/package-addon.sh" "$root/build" ;;
  plot) "$root/scripts/setup.sh"; exec "$root/scripts/plot.py" "$@" ;;
  sweep) build; exec "$root/scripts/sweep.sh" "$@" ;;
  -h|--help|help) sed -n '2,/^set -euo/p' "$0" | sed -e '/^set -euo/d' -e 's/^# \{0,1\}//' ;;
  *) die "unknown mode '$mode' (demo, window, showcase, sim, package, plot, sweep or help)" ;;
esac
