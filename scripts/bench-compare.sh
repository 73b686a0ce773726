#!/usr/bin/env bash
# Measures the world's speed side by side with an older commit, in one run on
# one machine: the machine is shared and noisy, so only ratios measured
# together mean anything.
#
#   scripts/bench-compare.sh [--base COMMIT] [--repetitions N] [--filter REGEX] [--day]
#
# Builds COMMIT (default: the baseline of scripts/build-baseline.sh) into
# build/bench-compare/base and the current tree into build/bench-compare/current,
# each with its own benchmarks, since the benchmarks follow the world's
# interface as it changes. Runs both benchmark binaries, one after the other,
# and prints the median of each figure and the ratio base / current for the
# figures both name; a figure the base lacks shows "-", and the runner's
# whole-process timing (--day) compares any two builds. The late-day scenario needs the base to run most of a day
# first (about a quarter of an hour); leave it out with --filter when in a
# hurry. --day also times one in-game day of the runner from the default seed
# on both builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=$("$root/scripts/build-baseline.sh" --print-commit)
repetitions=5
filter=.
day=0
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base=$2; shift 2 ;;
    --repetitions) repetitions=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --day) day=1; shift ;;
    *) echo "bench-compare: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
out="$root/build/bench-compare"
targets=(tavimor_world_bench tavimor-sim)
mkdir -p "$out"

"$root/scripts/build-baseline.sh" --commit "$base" "$out/base" "${targets[@]}"
cmake -S "$root" -B "$out/current" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/current" -j "$jobs" --target "${targets[@]}" >/dev/null
declare -A bin=([base]="$out/base/build/bin" [current]="$out/current/bin")

# One process per side, so that each named world is built once; the
# repetitions run inside it.
for side in base current; do
  "${bin[$side]}/tavimor_world_bench" --benchmark_filter="$filter" \
    --benchmark_repetitions="$repetitions" --benchmark_min_time=0.2 \
    --benchmark_format=json >"$out/$side.json" 2>/dev/null
done

python3 - "$out" <<'EOF'
import json, statistics, sys
out = sys.argv[1]
def figures(side):
    runs = {}
    text = open(f"{out}/{side}.json").read()
    if not text:  # the filter names nothing this side has
        return runs
    for b in json.loads(text)["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"], []).append(b)
    return runs
base, current = figures("base"), figures("current")
print(f"{'benchmark':<58}{'base':>14}{'current':>14}{'ratio':>9}")
for name, runs in current.items():
    unit = runs[0]["time_unit"]
    now = statistics.median(r["real_time"] for r in runs)
    then = statistics.median(r["real_time"] for r in base[name]) if name in base else None
    ratio = f"{then / now:8.1f}x" if then else "        -"
    then_text = f"{then:.1f} {unit}" if then else "-"
    print(f"{name:<58}{then_text:>14}{now:>11.1f} {unit}{ratio}")
    for counter in ("bytes_per_record", "depth", "population", "ancestry"):
        if counter in runs[0]:
            was = base[name][0].get(counter, "-") if name in base else "-"
            print(f"  {counter:<56}{was:>14}{runs[0][counter]:>14}")
late = current.get("BM_TickOfTheDefaultDay/late:1")
early = current.get("BM_TickOfTheDefaultDay/late:0")
if late and early:
    ratio = statistics.median(r["real_time"] for r in late) / statistics.median(
        r["real_time"] for r in early)
    print(f"current: a tick late in the day costs {ratio:.2f}x a tick at tick 100000")
EOF

if [ "$day" = 1 ]; then
  for side in base current; do
    printf '%s: ' "$side"
    "${bin[$side]}/tavimor-sim" --ticks 432000 --quiet 2>&1 | tail -1
  done
fi
