#!/usr/bin/env bash
# Builds everything twice (sanitizers, then optimised) and runs every test of
# both builds, then the checks that need other builds: clang against gcc, and
# each fuzzer for a minute (all at once).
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

echo "== clang against gcc" >&2
"$root/scripts/cross-build-check.sh"
echo "== fuzzers" >&2
"$root/scripts/build.sh" fuzz
ctest --preset fuzz -j 3

# Off until the tree is clean of its findings (scripts/lint.sh lists them);
# TAVIMOR_LINT=1 runs it now.
if [[ "${TAVIMOR_LINT:-0}" == 1 ]]; then
  echo "== lint" >&2
  "$root/scripts/lint.sh"
fi
