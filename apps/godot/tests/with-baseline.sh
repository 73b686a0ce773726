#!/usr/bin/env bash
# Runs one engine-tests.sh command with the library of another commit (by
# default the baseline of scripts/build-baseline.sh, the last one that drew
# with the engine's own primitives): builds that commit's library in a scratch
# folder, with this tree's test scenes and scripts, and runs there. The
# scratch folder goes at the end; WITH_BASELINE_KEEP=DIR copies its build
# folder, with the command's logs, into DIR first.
#
#   with-baseline.sh [--commit C] COMMAND [ARGS...]   e.g. with-baseline.sh bench build 240
#
# BUILD_DIR in ARGS, written `build`, is the scratch folder's build.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
commit=()
if [[ "${1:-}" == --commit ]]; then commit=(--commit "$2"); shift 2; fi
scratch="$(mktemp -d)"
readonly here repo scratch

trap 'rm -rf "$scratch"' EXIT

current=()
for path in "$repo"/apps/godot/demo/tests/{render_scenes,bench_frames}.{gd,tscn} \
        "$here"/{engine-tests.sh,judge_log.py,engine-own-lines.txt,compare_frames.py,check_frames.py,render-references}; do
    current+=(--current "${path#"$repo/"}")
done
bash "$repo/scripts/build-baseline.sh" "${commit[@]+"${commit[@]}"}" "${current[@]}" \
    --define TAVIMOR_BUILD_TESTS=OFF --define TAVIMOR_BUILD_BENCHMARKS=OFF "$scratch" tavimor_extension
command="$1"
shift
args=()
for argument in "$@"; do
    [[ "$argument" == build ]] && argument="$scratch/build"
    args+=("$argument")
done
status=0
(cd "$scratch/src" && bash apps/godot/tests/engine-tests.sh "$command" "${args[@]}") || status=$?
[[ -n "${WITH_BASELINE_KEEP:-}" ]] && cp -r "$scratch/build/." "$WITH_BASELINE_KEEP/"
exit "$status"
