#!/usr/bin/env bash
# The world must not depend on the compiler: a clang build runs the recorded
# history tests, and its runner's trace and dump must equal, byte for byte,
# those of the gcc build in build/ (which scripts/test.sh has just built).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

[[ -x build/bin/tavimor-sim ]] || { echo "cross-build: build the release preset first" >&2; exit 1; }
cmake --preset clang >/dev/null
cmake --build --preset clang
ctest --preset clang

work=build-clang/cross-build
mkdir -p "$work"
# A steered run through a hazard change, long enough for births, deaths and speciation.
args=(--pilot --ticks 20000 --every 500 --hazard-at 5000:40 --hazard-at 12000:-15)
for compiler in gcc clang; do
  dir=build; [[ $compiler == clang ]] && dir=build-clang
  "$dir/bin/tavimor-sim" "${args[@]}" --dump "$work/$compiler.dump.json" >"$work/$compiler.trace.txt"
done
for kind in trace.txt dump.json; do
  if ! cmp -s "$work/gcc.$kind" "$work/clang.$kind"; then
    echo "cross-build: the gcc and clang runners differ in their $kind ($work)" >&2
    exit 1
  fi
done
echo "cross-build: gcc and clang agree on $(wc -l <"$work/gcc.trace.txt") trace lines and the dump"
