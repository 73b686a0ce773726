#!/usr/bin/env bash
# A two-seed sweep: every run leaves its files and a summary row, and a line of
# jobs.txt run on its own, as a batch scheduler would, repeats its run exactly.
#
# usage: sweep_test.sh TAVIMOR_SIM WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sim=$1 work=$2
fail() { echo "sweep_test: $*" >&2; exit 1; }

rm -rf "$work"
"$here/../../../scripts/sweep.sh" --runner "$sim" --out "$work" --name tiny --jobs 2 \
  --seeds 5..6 --ticks 3000 --founders 400 --hazard -400 --hazard-at 1500:0 --every 1000
sweep="$work/tiny"
[[ $(wc -l <"$sweep/jobs.txt") -eq 2 ]] || fail "jobs.txt should hold one line per seed"
for s in 5 6; do
  for f in series.csv phylogeny.csv phylogeny.nwk dump.json trace.txt stderr.txt; do
    [[ -s "$sweep/seed-$s/$f" ]] || fail "seed $s has no $f"
  done
done
header=$(head -n 1 "$sweep/summary.csv" | tr -d '\r')
[[ "$header" == seed,final_population,species_founded,first_speciation_tick,max_generation,ticks_per_second,exit_status ]] \
  || fail "summary header: $header"
[[ $(tr -d '\r' <"$sweep/summary.csv" | awk -F, 'NR > 1 && $7 == "0" && $2 != "" && $6 > 0' | wc -l) -eq 2 ]] \
  || fail "summary rows: $(cat "$sweep/summary.csv")"
# The summary's final population is the run's last trace line.
last=$(tail -n 1 "$sweep/seed-6/trace.txt" | sed 's/.*population=\([0-9]*\).*/\1/')
[[ $(tr -d '\r' <"$sweep/summary.csv" | awk -F, '$1 == 6 { print $2 }') == "$last" ]] || fail "seed 6 population"

before=$(cat "$sweep/seed-6/dump.json" "$sweep/seed-6/phylogeny.csv" | cksum)
bash -c "$(sed -n 2p "$sweep/jobs.txt")" || fail "the job line failed on its own"
[[ $(cat "$sweep/seed-6/dump.json" "$sweep/seed-6/phylogeny.csv" | cksum) == "$before" ]] \
  || fail "the job line on its own gave another run"
echo "sweep_test: ok"
