#!/usr/bin/env bash
# Runs the headless runner once per seed, in parallel, and sums the runs up.
#
#   sweep.sh --seeds 1..64 [--ticks N] [--name NAME] [--jobs J] [--runner BIN]
#            [--out DIR] [RUNNER FLAGS...]
#
# --seeds takes a comma list of seeds and A..B ranges (decimal or 0x-hex,
# 0 to 2^64-1, each seed once, at most 100000 runs). Each seed's series.csv,
# phylogeny.csv, phylogeny.nwk, dump.json, trace.txt and stderr.txt land in
# DIR/NAME/seed-S/ (DIR: build/sweeps; NAME: seeds-A-B-ticks-N; S in
# decimal), with summary.csv and jobs.txt beside them. A folder that holds runs
# of other seeds is refused, so that its summary covers all of them. jobs.txt
# holds one self-contained POSIX shell command per seed, which a batch
# scheduler can run as it is (see the README). --jobs defaults to the number of
# cores; other flags go to every run, save those the sweep sets itself (--seed,
# --load and the output files). SIGINT, SIGTERM and SIGHUP stop every run and
# leave the summary of the runs that finished.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
die() { printf 'sweep: %s\n' "$*" >&2; exit 2; }

# The seeds of a --seeds list one per line in decimal, or the one value of
# --ticks. Python's integers, since bash arithmetic wraps at 2^63.
u64s() {
  python3 - "$1" "$2" <<'EOF'
import re
import sys

flag, spec = sys.argv[1:]
MAX_RUNS = 100000


def fail(why):
    print(f"sweep: {flag}: {why}", file=sys.stderr)
    sys.exit(2)


def u64(text):
    if re.fullmatch(r"[0-9]+", text):
        value = int(text, 10)
    elif re.fullmatch(r"0[xX][0-9a-fA-F]+", text):
        value = int(text, 16)
    else:
        fail(f"'{text}' is not a decimal or 0x-hex number")
    if value >= 2**64:
        fail(f"'{text}' is beyond 2^64-1")
    return value


if flag == "--ticks":
    print(u64(spec))
    sys.exit()
seeds, seen = [], set()
for item in spec.split(","):
    low, dots, high = item.partition("..")
    first = u64(low)
    last = u64(high) if dots else first
    if last < first:
        fail(f"'{item}' runs backwards")
    if len(seeds) + last - first + 1 > MAX_RUNS:
        fail(f"'{spec}' makes more than {MAX_RUNS} runs")
    for seed in range(first, last + 1):
        if seed in seen:
            fail(f"seed {seed} comes twice")
        seen.add(seed)
        seeds.append(seed)
print("\n".join(map(str, seeds)))
EOF
}

# Single quotes, the one quoting every POSIX shell reads alike in any locale.
quote_words() {
  quoted=""
  local word
  for word; do quoted+="'${word//\'/\'\\\'\'}' "; done
}

seeds="" ticks="" name="" jobs=$(nproc) runner="$root/build/bin/tavimor-sim" out="$root/build/sweeps"
flags=()
declare -A given=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seeds|--ticks|--name|--jobs|--runner|--out)
      [[ $# -ge 2 ]] || die "$1 needs a value"
      [[ -z "${given[$1]:-}" ]] || die "$1 is given twice"
      given[$1]=1
      declare "${1#--}=$2"
      shift 2 ;;
    --seed) die "--seed is set by the sweep for each run; give the seeds with --seeds" ;;
    --load) die "--load is not for sweeps: each run starts from its own seed" ;;
    --series|--phylogeny|--newick|--dump) die "$1 is set by the sweep for each run" ;;
    -h|--help) sed -n '4,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) flags+=("$1"); shift ;;
  esac
done
[[ -n "$seeds" ]] || die "--seeds is required (a comma list of seeds and A..B ranges)"
[[ "$jobs" =~ ^[1-9][0-9]{0,5}$ ]] || die "--jobs: '$jobs' is not a number from 1 to 999999"
[[ -x "$runner" ]] || die "no runner at '$runner' (build first, or pass --runner)"
seed_lines=$(u64s --seeds "$seeds") || exit 2
mapfile -t seed_list <<<"$seed_lines"
ticks_flag=()
if [[ -n "$ticks" ]]; then
  ticks=$(u64s --ticks "$ticks") || exit 2
  ticks_flag=(--ticks "$ticks")
fi
[[ -n "$name" ]] || name="seeds-${seed_list[0]}-${seed_list[-1]}-ticks-${ticks:-default}"
[[ "$name" =~ ^[A-Za-z0-9._-]+$ && "$name" != . && "$name" != .. ]] || die "--name: '$name' is not a plain folder name"

sweep="$out/$name"
mkdir -p "$sweep"
sweep=$(cd "$sweep" && pwd)
runner=$(cd "$(dirname "$runner")" && pwd)/$(basename "$runner")

declare -A in_sweep=()
for s in "${seed_list[@]}"; do in_sweep[seed-$s]=1; done
earlier=() strays=()
for dir in "$sweep"/seed-*; do
  [[ -e "$dir" ]] || continue
  if [[ -n "${in_sweep[${dir##*/}]:-}" ]]; then earlier+=("$dir"); else strays+=("${dir##*/}"); fi
done
if [[ ${#strays[@]} -gt 0 ]]; then
  shown="${strays[*]:0:3}"
  [[ ${#strays[@]} -le 3 ]] || shown+=" and $((${#strays[@]} - 3)) more"
  die "'$sweep' holds runs of seeds outside this sweep ($shown); pick another --name or remove them"
fi
[[ ${#earlier[@]} -eq 0 ]] || rm -rf -- "${earlier[@]}"

# One line per seed: absolute paths, its own folder, its exit status kept.
quote_words "$sweep"
at=${quoted% }
quote_words "$runner" "${ticks_flag[@]}" "${flags[@]}"
run_words=$quoted
job_lines=()
for s in "${seed_list[@]}"; do
  d="$at/seed-$s"
  job_lines+=("mkdir -p $d && $run_words--seed $s --series $d/series.csv --phylogeny $d/phylogeny.csv --newick $d/phylogeny.nwk --dump $d/dump.json > $d/trace.txt 2> $d/stderr.txt; status=\$?; echo \$status > $d/status; exit \$status")
done
printf '%s\n' "${job_lines[@]}" >"$sweep/jobs.txt"

total=${#seed_list[@]}
finished_seeds() {
  local s
  for s in "${seed_list[@]}"; do [[ ! -f "$sweep/seed-$s/status" ]] || printf '%s\n' "$s"; done
}

# One line rewritten in place on a terminal, else a line whenever a run ends.
start=$SECONDS
done_runs=0
progress() {
  if [[ -t 2 ]]; then
    printf '\rsweep: %d/%d runs done, %d s' "$done_runs" "$total" $((SECONDS - start)) >&2
  else
    printf 'sweep: %d/%d runs done, %d s\n' "$done_runs" "$total" $((SECONDS - start)) >&2
  fi
}

# Each run is its own process group, so that one kill reaches the runner
# beneath its shell; the shell outlives its runner, so that waiting for the
# shells leaves no runner behind.
stop() {
  trap '' INT TERM HUP
  local job
  for job in $(jobs -pr); do kill -TERM -- "-$job" 2>/dev/null || true; done
  wait || true
  [[ ! -t 2 ]] || printf '\n' >&2
  mapfile -t finished < <(finished_seeds)
  printf 'sweep: stopped by %s; %d of %d runs finished\n' "$1" "${#finished[@]}" "$total" >&2
  "$root/scripts/sweep_summary.py" "$sweep" "${finished[@]}" || true
  exit "$2"
}
trap 'stop SIGINT 130' INT
trap 'stop SIGTERM 143' TERM
trap 'stop SIGHUP 129' HUP

printf 'sweep: %d runs, %d at a time, into %s\n' "$total" "$jobs" "$sweep" >&2
running=0
run_ended() {
  wait -n || true
  running=$((running - 1)) done_runs=$((done_runs + 1))
  progress
}
for line in "${job_lines[@]}"; do
  [[ $running -lt $jobs ]] || run_ended
  # Job control only while launching: a run then gets its own process group
  # and SIGINT at its default, where a plain background job would ignore it.
  set -m
  sh -c 'trap "exit 143" TERM; eval "$1"' sh "$line" </dev/null &
  set +m
  running=$((running + 1))
done
while [[ $running -gt 0 ]]; do run_ended; done
[[ ! -t 2 ]] || printf '\n' >&2

"$root/scripts/sweep_summary.py" "$sweep" "${seed_list[@]}"
