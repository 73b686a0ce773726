#!/usr/bin/env bash
# Builds an older commit beside the current tree, for the comparisons that
# need one: the benchmarks (scripts/bench-compare.sh) and the engine runs with
# an older library (apps/godot/tests/with-baseline.sh, render-references.sh).
#
#   scripts/build-baseline.sh [--commit C] [--current PATH]... [--define NAME=VALUE]... DIR TARGET...
#   scripts/build-baseline.sh --print-commit
#
# Exports commit C (by default the baseline below) with `git archive` into
# DIR/src, replacing what was there, copies each PATH of the current tree over
# it (files or folders, relative to the repository), configures an optimised
# build in DIR/build with each -DNAME=VALUE, and builds the TARGETs. The
# exported tree is a tree of its own: what its build installs into the demo's
# addon stays there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The last commit that drew with the engine's own primitives, which the
# reference pictures come from; the speed figures compare with it too.
readonly BASELINE=6f5e84a

commit=$BASELINE
current=()
defines=()
while [ $# -gt 0 ]; do
  case "$1" in
    --print-commit) echo "$BASELINE"; exit 0 ;;
    --commit) commit=$2; shift 2 ;;
    --current) current+=("$2"); shift 2 ;;
    --define) defines+=("-D$2"); shift 2 ;;
    -*) echo "build-baseline: unknown option '$1'" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || { echo "build-baseline: usage: build-baseline.sh [options] DIR TARGET..." >&2; exit 2; }
dir=$1
shift

rm -rf "${dir:?}/src"
mkdir -p "$dir/src"
git -C "$root" archive "$commit" | tar -x -C "$dir/src"
for path in "${current[@]+"${current[@]}"}"; do
  mkdir -p "$(dirname "$dir/src/$path")"
  rm -rf "${dir:?}/src/$path"
  cp -r "$root/$path" "$dir/src/$path"
done
cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${defines[@]+"${defines[@]}"}" >/dev/null
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake --build "$dir/build" -j "$jobs" --target "$@" >/dev/null
