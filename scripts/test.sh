#!/usr/bin/env bash
# Builds and runs every test: the sanitizer build (with the world's invariant
# checks), a clang build and the Windows x86-64 and Linux arm64 builds (their
# suites under wine and qemu-user, the arm64 library's also in an arm64
# engine) checked against gcc's, each fuzzer for a minute (all
# at once), the lint, and last the optimised build with the in-engine tests,
# so the last line printed is CTest's summary of the optimised build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"

jobs=$(nproc)
echo "== release build" >&2
"$root/scripts/build.sh" release
echo "== asan build" >&2
"$root/scripts/build.sh" asan
echo "== asan tests" >&2
ctest --preset asan -j "$jobs"

echo "== clang, Windows x86-64 and Linux arm64 against gcc" >&2
"$root/scripts/cross-build-check.sh"
echo "== fuzzers" >&2
"$root/scripts/build.sh" fuzz
ctest --preset fuzz -j 4

echo "== lint" >&2
"$root/scripts/lint.sh"

echo "== release tests" >&2
ctest --preset release -j "$jobs"
