#!/usr/bin/env bash
# Regenerates the reference frames of the pixel comparison from a baseline
# commit (default 6f5e84a, the last one that drew with the engine's own
# primitives): builds that commit's library in a scratch worktree, renders this
# tree's fixed scenes with it under Xvfb, and stores the PNGs in
# render-references/. Run it only when the picture is meant to change.
#
#   render-references.sh [COMMIT]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
commit="${1:-6f5e84a}"
scratch="$(mktemp -d)"
readonly here repo commit scratch

cleanup() { git -C "$repo" worktree remove --force "$scratch/tree" >/dev/null 2>&1 || true; rm -rf "$scratch"; }
trap cleanup EXIT

git -C "$repo" worktree add --detach "$scratch/tree" "$commit" >/dev/null
baseline="$scratch/tree"
# The scenes and the runner come from this tree; only the library is the baseline's.
cp "$repo"/apps/godot/demo/tests/render_scenes.{gd,tscn} "$baseline/apps/godot/demo/tests/"
cp "$here/engine-tests.sh" "$here/compare_frames.py" "$here/check_frames.py" "$baseline/apps/godot/tests/"
cmake -S "$baseline" -B "$baseline/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIMOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$baseline/build" --target tavimor_extension -j8 >/dev/null
mkdir -p "$baseline/apps/godot/tests/render-references"
bash "$baseline/apps/godot/tests/engine-tests.sh" scenes "$baseline/build" "$scratch/frames" >/dev/null || true
rm -f "$here"/render-references/*.png
cp "$scratch"/frames/*.png "$here/render-references/"
ls -l "$here/render-references"
