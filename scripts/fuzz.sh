#!/usr/bin/env bash
# Builds the fuzzers (the fuzz preset: clang's libFuzzer, ASan, UBSan and the
# world's invariant checks), every one that fuzz/CMakeLists.txt defines, and
# runs each of them at once, in parallel.
#
#   scripts/fuzz.sh                 each fuzzer for 10^7 inputs or an hour, whichever ends first
#   scripts/fuzz.sh SECONDS [RUNS]  each for SECONDS, or RUNS inputs
#
# What they find grows build-fuzz/fuzz/corpus/<name>/ from run to run (the seeds in
# fuzz/corpus/<name>/ are only read); a failing input is written next to it as
# build-fuzz/fuzz/<name>-crash-*, and each run's log to build-fuzz/fuzz/<name>.log.
# CTest runs the same fuzzers for a minute each (ctest --preset fuzz).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-3600}
runs=${2:-10000000}

"$root/scripts/setup.sh"
cmake --preset fuzz >/dev/null
# Every fuzzer the build defines: each is a CTest entry labelled fuzz, named
# after its binary.
mapfile -t fuzzers < <(ctest --preset fuzz --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    print(test["name"])')
[ "${#fuzzers[@]}" -gt 0 ] || { echo "fuzz.sh: the build defines no fuzzers" >&2; exit 1; }
cmake --build --preset fuzz --target "${fuzzers[@]}"

out="$root/build-fuzz/fuzz"
pids=()
for name in "${fuzzers[@]}"; do
  mkdir -p "$out/corpus/$name"
  "$root/build-fuzz/bin/$name" -max_total_time="$seconds" -runs="$runs" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$name-" "$out/corpus/$name" "$root/fuzz/corpus/$name" \
    >"$out/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!fuzzers[@]}"; do
  name=${fuzzers[$i]}
  if wait "${pids[$i]}"; then result=clean; else result=FAILED; status=1; fi
  inputs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$out/$name.log" | grep -o '[0-9]*$' || echo '?')
  corpus=$(find "$out/corpus/$name" -type f | wc -l)
  echo "$name: $result, $inputs inputs, corpus of $corpus (log: $out/$name.log)"
done
exit "$status"
