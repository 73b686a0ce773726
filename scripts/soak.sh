#!/usr/bin/env bash
# Long runs that show the program neither crashes nor grows without bound.
#
#   scripts/soak.sh runner [TICKS]   the default world in the optimised runner
#                                    (default 10000000 ticks): resident memory
#                                    sampled as it runs, peak RSS, and memory per
#                                    ancestry record, the only store meant to grow
#   scripts/soak.sh engine [MINUTES] the engine under a virtual display (default 60
#                                    minutes): a hidden and a visible node at 500
#                                    ticks a second, the process's RSS each minute
#
# Both build the release preset first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/build.sh" release >/dev/null

soak_runner() {
  local ticks=${1:-10000000} sim="$root/build/bin/tavimor-sim" work="$root/build/soak"
  mkdir -p "$work"
  local every=$(( ticks / 100 > 0 ? ticks / 100 : 1 ))
  # Memory of the world before it has grown: its first tick.
  local base_kb
  base_kb=$( { /usr/bin/time -f '%M' "$sim" --ticks 1 --every 0 >/dev/null 2>/dev/null; } 2>&1 | tail -n 1)
  /usr/bin/time -f '%M' -o "$work/peak_kb" "$sim" --ticks "$ticks" --every "$every" >"$work/trace.txt" 2>"$work/runner.log" &
  local timer=$! pid=""
  echo "soak: $ticks ticks of the default world; resident memory every 30 s"
  while kill -0 "$timer" 2>/dev/null; do
    sleep 30
    pid=$(pgrep -P "$timer" -x tavimor-sim || true)
    [[ -n "$pid" ]] || continue
    local rss last
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    last=$(tail -n 1 "$work/trace.txt" | grep -o 'tick=[0-9]* population=[0-9]*\|ancestry=[0-9]*' | tr '\n' ' ')
    echo "soak: rss_kb=$rss $last"
  done
  wait "$timer"
  local peak_kb records
  peak_kb=$(tail -n 1 "$work/peak_kb")
  records=$(tail -n 1 "$work/trace.txt" | grep -o 'ancestry=[0-9]*' | cut -d= -f2)
  tail -n 1 "$work/trace.txt"
  tail -n 1 "$work/runner.log"
  echo "soak: peak RSS ${peak_kb} KB, ${base_kb} KB after one tick, ${records} ancestry records," \
       "$(( (peak_kb - base_kb) * 1024 / (records > 0 ? records : 1) )) bytes of growth per record"
}

soak_engine() {
  local minutes=${1:-60} work="$root/build/soak"
  mkdir -p "$work"
  echo "soak: $minutes minutes in the engine; log in $work/engine.log"
  "$root/scripts/godot-runtime.sh" render --path "$root/apps/godot/demo" --quit-after $(( (minutes + 2) * 60 * 60 )) \
      res://tests/soak.tscn -- --minutes="$minutes" 2>&1 | tee "$work/engine.log" | grep --line-buffered '^soak:'
}

case "${1:-}" in
  runner) shift; soak_runner "$@" ;;
  engine) shift; soak_engine "$@" ;;
  *) echo "usage: soak.sh runner [TICKS] | engine [MINUTES]" >&2; exit 2 ;;
esac
