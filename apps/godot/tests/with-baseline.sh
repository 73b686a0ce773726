#!/usr/bin/env bash
# Runs one engine-tests.sh command with the library of another commit (default
# 6f5e84a, the last one that drew with the engine's own primitives): builds
# that commit's library in a scratch worktree, gives it this tree's test
# scenes and scripts, and runs there. Keeps the scratch folder while the
# command runs and prints where its output went.
#
#   with-baseline.sh [--commit C] COMMAND [ARGS...]   e.g. with-baseline.sh bench build 240
#
# BUILD_DIR in ARGS is taken inside the scratch tree.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
commit=6f5e84a
if [[ "${1:-}" == --commit ]]; then commit="$2"; shift 2; fi
scratch="$(mktemp -d)"
readonly here repo commit scratch

cleanup() { git -C "$repo" worktree remove --force "$scratch/tree" >/dev/null 2>&1 || true; rm -rf "$scratch"; }
trap cleanup EXIT

git -C "$repo" worktree add --detach "$scratch/tree" "$commit" >/dev/null
baseline="$scratch/tree"
cp "$repo"/apps/godot/demo/tests/{render_scenes,bench_frames}.{gd,tscn} "$baseline/apps/godot/demo/tests/"
cp "$here"/{engine-tests.sh,compare_frames.py,check_frames.py} "$baseline/apps/godot/tests/"
cp -r "$here/render-references" "$baseline/apps/godot/tests/"
cmake -S "$baseline" -B "$baseline/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIMOR_BUILD_TESTS=OFF \
    -DTAVIMOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$baseline/build" --target tavimor_extension -j8 >/dev/null
command="$1"
shift
args=()
for argument in "$@"; do
    [[ "$argument" == build ]] && argument="$baseline/build"
    args+=("$argument")
done
status=0
(cd "$baseline" && bash apps/godot/tests/engine-tests.sh "$command" "${args[@]}") || status=$?
[[ -n "${WITH_BASELINE_KEEP:-}" ]] && cp -r "$baseline/build/." "$WITH_BASELINE_KEEP/"
exit "$status"
