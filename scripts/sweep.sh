#!/usr/bin/env bash
# Runs the headless runner once per seed, in parallel, and sums the runs up.
#
#   sweep.sh --seeds 1..64 [--ticks N] [--name NAME] [--jobs J] [--runner BIN]
#            [--out DIR] [RUNNER FLAGS...]
#
# --seeds takes A..B or a comma list. Each seed's series.csv, phylogeny.csv,
# phylogeny.nwk, dump.json, trace.txt and stderr.txt land in
# DIR/NAME/seed-S/ (DIR: build/sweeps; NAME: seeds-A-B-ticks-N), with
# summary.csv and jobs.txt beside them. jobs.txt holds one self-contained
# shell command per seed, which a batch scheduler can run as it is (see the
# README). --jobs defaults to the number of cores; other flags go to every run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
die() { printf 'sweep: %s\n' "$*" >&2; exit 2; }

seeds="" ticks="" name="" jobs=$(nproc) runner="$root/build/bin/tavimor-sim" out="$root/build/sweeps"
flags=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seeds|--ticks|--name|--jobs|--runner|--out)
      [[ $# -ge 2 ]] || die "$1 needs a value"
      declare "${1#--}=$2"
      shift 2 ;;
    --series|--phylogeny|--newick|--dump) die "$1 is set by the sweep for each seed" ;;
    *) flags+=("$1"); shift ;;
  esac
done
[[ -n "$seeds" ]] || die "--seeds is required (A..B or a comma list)"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || die "--jobs: '$jobs' is not a positive number"
[[ -x "$runner" ]] || die "no runner at '$runner' (build first, or pass --runner)"

seed_list=()
if [[ "$seeds" =~ ^([0-9]+)\.\.([0-9]+)$ ]]; then
  (( BASH_REMATCH[1] <= BASH_REMATCH[2] )) || die "--seeds: '$seeds' runs backwards"
  for ((s = BASH_REMATCH[1]; s <= BASH_REMATCH[2]; ++s)); do seed_list+=("$s"); done
elif [[ "$seeds" =~ ^[0-9]+(,[0-9]+)*$ ]]; then
  IFS=, read -ra seed_list <<<"$seeds"
else
  die "--seeds: '$seeds' is neither A..B nor a comma list"
fi
[[ -n "$name" ]] || name="seeds-${seed_list[0]}-${seed_list[-1]}-ticks-${ticks:-default}"
[[ "$name" =~ ^[A-Za-z0-9._-]+$ ]] || die "--name: '$name' is not a plain folder name"

sweep="$out/$name"
mkdir -p "$sweep"
sweep=$(cd "$sweep" && pwd)
runner=$(cd "$(dirname "$runner")" && pwd)/$(basename "$runner")
ticks_flag=()
[[ -n "$ticks" ]] && ticks_flag=(--ticks "$ticks")

# One line per seed: absolute paths, its own folder, its exit status kept.
jobs_file="$sweep/jobs.txt"
: >"$jobs_file"
for s in "${seed_list[@]}"; do
  dir="$sweep/seed-$s"
  rm -rf "$dir"
  q=$(printf '%q' "$dir")
  printf 'mkdir -p %s && %s > %s/trace.txt 2> %s/stderr.txt; status=$?; echo $status > %s/status; exit $status\n' \
    "$q" "$(printf '%q ' "$runner" --seed "$s" "${ticks_flag[@]}" "${flags[@]}" \
      --series "$dir/series.csv" --phylogeny "$dir/phylogeny.csv" \
      --newick "$dir/phylogeny.nwk" --dump "$dir/dump.json")" "$q" "$q" "$q" >>"$jobs_file"
done

total=${#seed_list[@]}
printf 'sweep: %d runs, %d at a time, into %s\n' "$total" "$jobs" "$sweep" >&2
start=$SECONDS
xargs -d '\n' -n 1 -P "$jobs" bash -c 'eval "$1" || true' _ <"$jobs_file" &
pool=$!
# One line rewritten in place on a terminal, else a line whenever a run ends.
shown=-1
progress() {
  local done
  done=$(find "$sweep" -mindepth 2 -maxdepth 2 -name status | wc -l)
  if [[ -t 2 ]]; then
    printf '\rsweep: %d/%d runs done, %d s' "$done" "$total" $((SECONDS - start)) >&2
  elif [[ "$done" != "$shown" ]]; then
    printf 'sweep: %d/%d runs done, %d s\n' "$done" "$total" $((SECONDS - start)) >&2
  fi
  shown=$done
}
while kill -0 "$pool" 2>/dev/null; do progress; sleep 1; done
wait "$pool" || true
progress
[[ -t 2 ]] && printf '\n' >&2

"$root/scripts/sweep_summary.py" "$sweep" "${seed_list[@]}"
