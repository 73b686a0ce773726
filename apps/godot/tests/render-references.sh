#!/usr/bin/env bash
# Regenerates the reference frames of the pixel comparison from a baseline
# commit (by default the baseline of scripts/build-baseline.sh, the last one
# that drew with the engine's own primitives): renders this tree's fixed
# scenes with that commit's library under Xvfb and stores the PNGs in
# render-references/. Run it only when the picture is meant to change.
#
#   render-references.sh [COMMIT]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT

# The comparison with the old references may fail; only the frames are wanted.
bash "$here/with-baseline.sh" ${1:+--commit "$1"} scenes build "$frames/out" >/dev/null || true
ls "$frames"/out/*.png >/dev/null || { echo "render-references: no frames rendered" >&2; exit 1; }
rm -f "$here"/render-references/*.png
cp "$frames"/out/*.png "$here/render-references/"
ls -l "$here/render-references"
