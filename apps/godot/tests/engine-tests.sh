#!/usr/bin/env bash
# Runs the extension in the real engine and judges the engine's whole log.
#
#   engine-tests.sh tests  BUILD_DIR SIM...      the in-engine tests, headless; SIM is
#                                                the runner's command (an emulator first
#                                                for a cross build's runner)
#   engine-tests.sh render BUILD_DIR             a few seconds of the demo rendered
#                                                under Xvfb to BUILD_DIR/engine-frames
#   engine-tests.sh scenes BUILD_DIR [OUT_DIR]   fixed scenes rendered under Xvfb to
#                                                OUT_DIR (default BUILD_DIR/render-scenes)
#                                                and compared with the stored references
#                                                (render-references/; render-references.sh
#                                                makes them from the baseline), then a pixel
#                                                probe of one cell's layers and radii
#   engine-tests.sh bench BUILD_DIR [FRAMES [MODE]]  the frame benchmark scene as a smoke
#                                                test: it must run and report, and no figure
#                                                is judged (default 30 frames a phase; MODE
#                                                headless, the dummy renderer, by default, or
#                                                render, under Xvfb)
#
# Builds nothing: CTest runs it after the build, which has installed the library
# into the demo's addon. The engine comes from scripts/godot-runtime.sh, for the
# architecture TAVIMOR_GODOT_ARCH names (default this host's), whose library
# the engine loads. A run
# fails on any line that judge_log.py counts as a failure other than those the
# hostile-call tests provoke (tests/expected_errors.txt, each as often as listed)
# and the engine's own (engine-own-lines.txt), and, for the tests, on a missing
# or failing "N passed, N failed" line.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
project="$repo/apps/godot/demo"
runtime="$repo/scripts/godot-runtime.sh"
case "${TAVIMOR_GODOT_ARCH:-$(uname -m)}" in
    x86_64) arch=x86_64 ;;
    aarch64 | arm64) arch=arm64 ;;
    *) printf 'engine-tests: no addon library for %s\n' "${TAVIMOR_GODOT_ARCH:-$(uname -m)}" >&2; exit 2 ;;
esac
readonly here repo project runtime arch

readonly TRACE_TICKS=12000 TRACE_EVERY=1500
# engine_tests.gd's SAVE_TICK and RESUMED_TICK.
readonly SAVE_TICK=600 RESUMED_TICK=1200 RESUMED_EVERY=100
readonly RENDER_FPS=10 RENDER_FRAMES=30

fail() { printf 'engine-tests: %s\n' "$*" >&2; exit 1; }

# judge_log LOG [EXPECTED_FILE]: the log judged by the rule shared with the
# editor tests, allowing what this engine build prints on its own.
judge_log() {
    local log="$1" expected=()
    [[ -n "${2:-}" ]] && expected=(--expected "$2")
    python3 "$here/judge_log.py" --name engine-tests --project "$project" "${expected[@]}" \
        --engine-own "$here/engine-own-lines.txt" "$log"
}

# The build installs a stripped copy of its library (release) and the library
# of a nested debug build (debug); an older commit's build, which has no nested
# one, installs its own library under both names.
check_library_installed() {
    local build="$1" bin="$project/addons/tavimor/bin" debug="$1/addon-debug/lib/libtavimor.so"
    local release_library="$bin/libtavimor.linux.release.$arch.so" debug_library="$bin/libtavimor.linux.debug.$arch.so"
    [[ -d "$build/addon-debug" ]] || debug="$build/lib/libtavimor.so"
    [[ -f "$build/lib/libtavimor.so" ]] || fail "no $build/lib/libtavimor.so: build first"
    [[ -f "$release_library" && ! "$release_library" -ot "$build/lib/libtavimor.so" ]] \
        || fail "$release_library is missing or older than the built library"
    cmp -s "$debug" "$debug_library" || fail "$debug_library is not the debug build's library"
}

run_tests() {
    local build="$1" work="$1/engine-tests" status=0
    local sim=("${@:2}")
    mkdir -p "$work"
    "${sim[@]}" --pilot --ticks "$TRACE_TICKS" --every "$TRACE_EVERY" >"$work/runner-trace.txt" 2>/dev/null \
        || fail "the runner failed"
    # The world of engine_tests.gd's SAVED_PROPERTIES.
    "${sim[@]}" --pilot --seed 7 --founders 40 --hazard -400 --ticks 1200 --every 100 \
        >"$work/seeded-trace.txt" 2>/dev/null || fail "the runner failed"
    # A checkpoint, and the run on from it, for the saves.
    "${sim[@]}" --pilot --ticks "$SAVE_TICK" --quiet --dump "$work/runner-t1.json" 2>/dev/null \
        || fail "the runner failed"
    "${sim[@]}" --load "$work/runner-t1.json" --ticks "$RESUMED_TICK" --every "$RESUMED_EVERY" \
        >"$work/resumed-trace.txt" 2>/dev/null || fail "the runner failed"
    rm -f "$work/node-t1.save"
    "$runtime" headless --path "$project" --fixed-fps 60 --quit-after 5000 \
        res://tests/engine_tests.tscn -- --trace="$work/runner-trace.txt" \
        --seeded-trace="$work/seeded-trace.txt" --saved-dump="$work/runner-t1.json" \
        --resumed-trace="$work/resumed-trace.txt" --save-out="$work/node-t1.save" \
        --sim="${sim[-1]}" --work="$(realpath "$work")" \
        >"$work/engine.log" 2>&1 || status=$?
    cat "$work/engine.log"
    judge_log "$work/engine.log" "$project/tests/expected_errors.txt" || fail "the engine's log shows failures"
    local summary
    summary="$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$work/engine.log" | tail -n 1)" \
        || fail "no final 'N passed, N failed' line"
    [[ "$summary" == *" 0 failed" ]] || fail "$summary"
    [[ "$status" == 0 ]] || fail "the engine exited with status $status"
    # The game's save, loaded by the runner, goes on as the runner's own dump.
    "${sim[@]}" --load "$work/node-t1.save" --ticks "$RESUMED_TICK" --every "$RESUMED_EVERY" 2>/dev/null \
        | cmp -s - "$work/resumed-trace.txt" \
        || fail "the runner's --load of the node's save does not run on as its --load of the dump"
}

# The demo's main scene once it exists, else a full-window node alone.
render_scene() {
    if [[ -f "$project/main.tscn" ]]; then echo res://main.tscn; else echo res://tests/render_view.tscn; fi
}

run_render() {
    local build="$1" frames="$1/engine-frames"
    rm -rf "$frames"
    mkdir -p "$frames"
    "$runtime" render --path "$project" --write-movie "$frames/frame.png" \
        --fixed-fps "$RENDER_FPS" --quit-after "$RENDER_FRAMES" "$(render_scene)" >"$frames/engine.log" 2>&1 \
        || fail "the engine failed (log: $frames/engine.log)"
    judge_log "$frames/engine.log" || fail "the engine's log shows failures ($frames/engine.log)"
    python3 "$here/check_frames.py" "$frames"
}

# render_scenes OUT_DIR: one PNG per fixed scene of demo/tests/render_scenes.gd.
render_scenes() {
    local out="$1"
    rm -rf "$out"
    mkdir -p "$out"
    "$runtime" render --audio-driver Dummy --path "$project" --quit-after 20000 \
        res://tests/render_scenes.tscn -- --out="$out" >"$out/engine.log" 2>&1 \
        || fail "the engine failed (log: $out/engine.log)"
    judge_log "$out/engine.log" || fail "the engine's log shows failures ($out/engine.log)"
    grep -qx "rendered all" "$out/engine.log" || fail "the scenes were not all rendered ($out/engine.log)"
}

run_scenes() {
    local build="$1" out="${2:-$1/render-scenes}"
    render_scenes "$out"
    local status=0
    python3 "$here/compare_frames.py" "$here/render-references" "$out" || status=1
    grep '^probe' "$out/engine.log" || true
    grep -qx "probe passed" "$out/engine.log" || { printf 'engine-tests: the pixel probe failed\n' >&2; status=1; }
    return "$status"
}

run_bench() {
    local build="$1" frames="${2:-30}" mode="${3:-headless}" log="$1/bench-frames.log"
    [[ "$mode" == headless || "$mode" == render ]] || fail "bench MODE is headless or render, not $mode"
    "$runtime" "$mode" --audio-driver Dummy --path "$project" res://tests/bench_frames.tscn -- --frames="$frames" >"$log" 2>&1 \
        || fail "the engine failed (log: $log)"
    grep '^bench:' "$log" || true
    judge_log "$log" || fail "the engine's log shows failures ($log)"
    grep -qx "bench: done" "$log" || fail "the benchmark did not finish ($log)"
}

main() {
    [[ $# -ge 2 ]] || fail "usage: engine-tests.sh tests BUILD_DIR SIM... | render BUILD_DIR | scenes BUILD_DIR [OUT_DIR] | bench BUILD_DIR [FRAMES [MODE]]"
    local command="$1" build
    build="$(realpath -- "$2")"
    "$runtime" ensure
    check_library_installed "$build"
    case "$command" in
        tests) [[ $# -ge 3 ]] || fail "tests needs BUILD_DIR SIM..."; run_tests "$build" "${@:3}" ;;
        render) run_render "$build" ;;
        scenes) run_scenes "$build" "${3:-}" ;;
        bench) run_bench "$build" "${3:-}" "${4:-}" ;;
        *) fail "unknown command $command" ;;
    esac
}

main "$@"
