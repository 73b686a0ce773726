#!/usr/bin/env bash
# Builds everything twice (sanitizers, then optimised) and runs every test of
# both builds. The last line printed is CTest's summary of the optimised build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"

jobs=$(nproc)
for preset in asan release; do
  echo "== $preset build" >&2
  "$root/scripts/build.sh" "$preset"
  echo "== $preset tests" >&2
  ctest --preset "$preset" -j "$jobs"
done
