#!/usr/bin/env bash
# Sweeps through scripts/sweep.sh: every run leaves its files and a summary
# row; a line of jobs.txt run on its own by dash under LANG=C, as a batch
# scheduler would, repeats its run exactly, in a folder no plain word names;
# seeds are the runner's u64s; what the sweep cannot run as meant is refused
# before any run; a signal stops every run and leaves the summary of those done.
#
# usage: sweep_test.sh TAVIMOR_SIM WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sweep_sh="$here/../../../scripts/sweep.sh"
sim=$1 work=$2
fail() { echo "sweep_test: $*" >&2; exit 1; }
summary_seeds() { tr -d '\r' <"$1/summary.csv" | awk -F, 'NR > 1 { printf "%s ", $1 }'; }

rm -rf "$work"
mkdir -p "$work"

# --- A sweep and its jobs.txt -------------------------------------------------
out="$work/ñame's \$x"
LANG=C "$sweep_sh" --runner "$sim" --out "$out" --name tiny --jobs 2 \
  --seeds 5..6 --ticks 3000 --founders 400 --hazard -400 --hazard-at 1500:0 --every 1000
sweep="$out/tiny"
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
rm -rf "$sweep/seed-6"
LANG=C dash -c "$(sed -n 2p "$sweep/jobs.txt")" || fail "the job line failed on its own under dash"
[[ $(cat "$sweep/seed-6/dump.json" "$sweep/seed-6/phylogeny.csv" | cksum) == "$before" ]] \
  || fail "the job line on its own under dash gave another run"

# A re-run with fewer seeds would mix two sweeps in one folder and summary.
kept=$(cat "$sweep"/seed-5/* | cksum)
if "$sweep_sh" --runner "$sim" --out "$out" --name tiny --seeds 5 --ticks 3000 2>"$work/err"; then
  fail "a re-run with fewer seeds into the same folder was accepted"
fi
grep -q "holds runs of seeds outside this sweep (seed-6)" "$work/err" || fail "fewer seeds: $(cat "$work/err")"
[[ $(cat "$sweep"/seed-5/* | cksum) == "$kept" ]] || fail "the refused re-run touched seed 5"

# --- Seeds the runner gets exactly as given -------------------------------------
# spec | the seeds run, in order
while IFS='|' read -r spec seeds; do
  rm -rf "$work/seeds"
  "$sweep_sh" --runner "$sim" --out "$work/seeds" --name s --seeds "$spec" --ticks 0 --founders 3 2>/dev/null \
    || fail "--seeds $spec failed"
  [[ $(summary_seeds "$work/seeds/s") == "$seeds " ]] || fail "--seeds $spec ran $(summary_seeds "$work/seeds/s")"
  for s in $seeds; do
    [[ $("$sim" --seed "$s" --ticks 0 --founders 3 2>/dev/null) == $(cat "$work/seeds/s/seed-$s/trace.txt") ]] \
      || fail "--seeds $spec: seed-$s is not the run of seed $s"
  done
done <<'EOF'
08..09|8 9
0xfffffffffffffffe..18446744073709551615|18446744073709551614 18446744073709551615
3,0x0..1|3 0 1
EOF

# --- Refused before any run ------------------------------------------------------
# arguments | what the one line says
while IFS='|' read -r args message; do
  read -ra argv <<<"$args"
  if "$sweep_sh" --runner "$sim" --out "$work/refused" "${argv[@]}" 2>"$work/err"; then
    fail "accepted: $args"
  fi
  [[ $(cat "$work/err") == "sweep: $message" ]] || fail "$args: $(cat "$work/err")"
  [[ ! -e "$work/refused" ]] || fail "$args: made the sweep's folder"
done <<'EOF'
--seeds 1..3 --seed 5|--seed is set by the sweep for each run; give the seeds with --seeds
--seeds 1 --load d.json|--load is not for sweeps: each run starts from its own seed
--seeds 1 --phylogeny p.csv|--phylogeny is set by the sweep for each run
--seeds 1 --seeds 2|--seeds is given twice
--seeds 99999999999999999999..99999999999999999999|--seeds: '99999999999999999999' is beyond 2^64-1
--seeds 0x10000000000000000|--seeds: '0x10000000000000000' is beyond 2^64-1
--seeds 0..18446744073709551615|--seeds: '0..18446744073709551615' makes more than 100000 runs
--seeds 5,5,5|--seeds: seed 5 comes twice
--seeds 1..3,0x2|--seeds: seed 2 comes twice
--seeds 3..1|--seeds: '3..1' runs backwards
--seeds 1,,2|--seeds: '' is not a decimal or 0x-hex number
--seeds -1|--seeds: '-1' is not a decimal or 0x-hex number
--seeds ١|--seeds: '١' is not a decimal or 0x-hex number
--seeds 1..2..3|--seeds: '2..3' is not a decimal or 0x-hex number
--seeds 1 --ticks 12x|--ticks: '12x' is not a decimal or 0x-hex number
--seeds 1 --ticks 18446744073709551616|--ticks: '18446744073709551616' is beyond 2^64-1
--seeds 1 --jobs 0|--jobs: '0' is not a number from 1 to 999999
--seeds 1 --name ..|--name: '..' is not a plain folder name
EOF

"$sweep_sh" --runner "$sim" --out "$work/refused" --seeds 1 --help | grep -q '^  sweep.sh --seeds' \
  || fail "--help should show the sweep's usage"
[[ ! -e "$work/refused" ]] || fail "--help made the sweep's folder"

# --- Stopped by a signal -----------------------------------------------------------
# Seed 1 runs to the end, seeds 2 and 3 would run for hours.
slow="$work/slow-runner"
# The runner takes each option once, so the slow runs get their --ticks replaced.
cat >"$slow" <<EOF
#!/bin/sh
case " \$* " in *" --seed 1 "*) exec "$sim" "\$@" ;; esac
reset=1
for word do
  [ "\$reset" = 1 ] && set -- && reset=0
  [ "\$previous" = --ticks ] && word=1000000000
  set -- "\$@" "\$word"
  previous=\$word
done
exec "$sim" "\$@"
EOF
chmod +x "$slow"
# signal | sent to the sweep's process group (as Ctrl-C) or to the sweep alone | exit status
while IFS='|' read -r signal target status; do
  rm -rf "$work/stopped"
  # As from a terminal: SIGINT at its default even when this test runs in the background.
  set -m
  env --default-signal=INT "$sweep_sh" --runner "$slow" --out "$work/stopped" --name s --seeds 1..3 --jobs 3 --ticks 100 \
    --founders 400 --quiet 2>"$work/err" &
  pid=$!
  set +m
  at="$work/stopped/s"
  for _ in $(seq 600); do
    [[ ! -f "$at/seed-1/status" || ! -f "$at/seed-2/stderr.txt" || ! -f "$at/seed-3/stderr.txt" ]] || break
    sleep 0.05
  done
  if [[ "$target" == group ]]; then kill "-$signal" -- "-$pid"; else kill "-$signal" "$pid"; fi
  wait "$pid" && got=0 || got=$?
  # Runs left behind are stopped here, or they would keep the test running.
  mapfile -t left < <(pgrep -f -- "$(sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$at/")")
  [[ ${#left[@]} -eq 0 ]] || { kill "${left[@]}"; fail "SIG$signal: left runs behind"; }
  [[ "$got" == "$status" ]] || fail "SIG$signal: exit $got: $(cat "$work/err")"
  grep -qx "sweep: stopped by SIG$signal; 1 of 3 runs finished" "$work/err" || fail "SIG$signal: $(cat "$work/err")"
  [[ $(summary_seeds "$at") == "1 " ]] || fail "SIG$signal: summary of $(summary_seeds "$at")"
done <<'EOF'
INT|group|130
TERM|sweep|143
HUP|sweep|129
EOF
echo "sweep_test: ok"
