#!/usr/bin/env bash
# The runner's output files under faults: refused runs, links and devices at
# the paths, full and read-only file systems, signals at the start, middle and
# end of a run, and a rerun in a PID namespace after a kill. Every case checks
# the exit status, the message, and that each file in the folder is the one
# that was there or, where the run may have finished, the complete new one.
#
# As root the script runs in a private mount namespace on its own tmpfs, where
# it can mount small, full and read-only file systems; elsewhere those cases
# are skipped and a file size limit stands in for the full disk.
#
# usage: fault_injection_test.sh TAVIMOR_SIM WORK_DIR
set -euo pipefail
sim=$(realpath "$1")
work=$2

if [[ ${FAULTS_IN_NAMESPACE:-} != 1 && $(id -u) == 0 ]] &&
  unshare -m --propagation private true 2>/dev/null; then
  FAULTS_IN_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
namespaced=${FAULTS_IN_NAMESPACE:-0}
[[ $namespaced == 1 ]] && mount -t tmpfs -o size=256m tmpfs "$work"
cd "$work"
set -m # background runs get SIGINT as a foreground one would

ticks=10000
flags=(--ticks "$ticks" --every 500 --series s.csv --phylogeny p.csv --newick t.nwk --dump d.json)
lines=21 # trace lines of a whole run
# A run that signals find mid-run whatever the load on the machine.
unending=("${flags[@]/#$ticks/1000000}")
long=$(printf 'n%.0s' {1..245}).json
# The files that each case starts from (a shorter run's, so that d.json is a
# dump that --load accepts), and the complete files of the run under test.
mkdir old new
(cd old && "$sim" --ticks 1000 --every 500 --series s.csv --phylogeny p.csv --newick t.nwk \
  --dump d.json >/dev/null 2>&1)
(cd new && "$sim" "${flags[@]}" >trace 2>/dev/null && cp d.json "$long")

failures=0
fail() {
  echo "FAIL $name: $*" >&2
  failures=$((failures + 1))
}

# A listing of the folder: each name with its type, and each regular file's sum.
listing() {
  local f
  for f in "$1"/* "$1"/.[!.]*; do
    [[ -e $f || -L $f ]] || continue
    case ${f##*/} in out | err) continue ;; esac
    printf '%s %s %s\n' "${f##*/}" "$(stat -c %F "$f")" \
      "$([[ -f $f && ! -L $f ]] && cksum <"$f" || echo -)"
  done
}

# Each file after the run is the one before, or (when new files are allowed)
# the complete new file of that name; a leftover temporary only after SIGKILL.
check_files() {
  local allowed=$1 leftovers=$2 entry file
  while read -r file entry; do
    if grep -qxF "$file $entry" "$d.before"; then
      [[ $allowed == new ]] && [[ -e new/$file ]] && fail "$file was not replaced"
      continue
    fi
    if [[ $allowed != old && -f new/$file ]] && cmp -s "$d/$file" "new/$file"; then continue; fi
    [[ $leftovers == yes && $file == .*.tmp ]] && continue
    fail "$file is neither the old file nor the complete new one"
  done < <(listing "$d")
  while read -r file _; do
    [[ -e $d/$file || -L $d/$file ]] || fail "$file is gone"
  done <"$d.before"
}

# A fresh folder with the old files.
prepare() {
  d=$work/case-$name
  rm -rf "$d"
  mkdir "$d"
  cp old/s.csv old/p.csv old/t.nwk old/d.json "$d/"
}

# NAME STATUS MESSAGE FILES SETUP ARGS...: SETUP runs in the folder and the
# run's shell; FILES is old (all as they were), new (the outputs replaced by
# complete files) or either.
run_case() {
  name=$1
  local status=$2 message=$3 files=$4 setup=$5
  shift 5
  prepare
  local got=0
  (cd "$d" && eval "$setup" && listing "$d" >"$d.before" &&
    exec timeout -s KILL 60 "$sim" "$@" >out 2>err) || got=$?
  [[ $got == "$status" ]] || fail "exit status $got, not $status: $(cat "$d/err")"
  if [[ -n $message ]]; then
    grep -qF -- "$message" "$d/err" || fail "no '$message' in: $(cat "$d/err")"
    [[ $status == 0 || $(wc -l <"$d/err") == 1 ]] || fail "not one line: $(cat "$d/err")"
  fi
  check_files "$files" no
}

# Waits, for a while at most, until the run has printed LINE trace lines.
wait_for_trace() {
  local waited=0
  while [[ $({ wc -l <"$d/out"; } 2>/dev/null || echo 0) -lt $1 && $waited -lt 3000 ]]; do
    sleep 0.01
    waited=$((waited + 1))
  done
}

# NAME SIGNAL LINE: the signal once the run has printed LINE trace lines (1:
# the start, the last: while the files are being completed).
signal_case() {
  name=$1
  local signal=$2 line=$3
  prepare
  listing "$d" >"$d.before"
  local args=("${unending[@]}")
  [[ $line == "$lines" ]] && args=("${flags[@]}")
  (cd "$d" && exec "$sim" "${args[@]}" >out 2>err) &
  local pid=$!
  wait_for_trace "$line"
  kill -s "$signal" "$pid" 2>/dev/null || true
  local got=0
  { wait "$pid"; } 2>/dev/null || got=$?
  [[ $got == $((128 + $(kill -l "$signal"))) || $got == 0 ]] || fail "exit status $got"
  check_files either "$([[ $signal == KILL ]] && echo yes || echo no)"
}

refused=(--series s.csv --phylogeny p.csv --newick t.nwk --dump d.json)
run_case plain 0 "" new "" "${flags[@]}"
run_case load-as-series 2 "--series 'd.json' and --load 'd.json' are one file" old "" \
  --load d.json --ticks 4000 --quiet --series d.json
run_case load-advanced-in-place 0 "" either "" --load d.json --ticks "$ticks" --quiet --dump d.json
cmp -s "$d/d.json" new/d.json || fail "d.json is not the dump of tick $ticks"
run_case load-missing 2 "--load 'nosuch.json': cannot read it" old "" \
  --load nosuch.json --ticks 4000 "${refused[@]}"
run_case dump-folder-missing 2 "--dump: cannot write '/nonexistent/d.json': No such file" old "" \
  --dump /nonexistent/d.json --series s.csv --phylogeny p.csv --newick t.nwk
run_case ticks-before-dump 2 "is before the loaded dump's tick" old "" \
  --load d.json --ticks 10 --series s.csv --phylogeny p.csv --newick t.nwk
run_case bad-argument 2 "'--bogus'" old "" "${refused[@]}" --bogus
run_case spelling 2 "--phylogeny './s.csv' and --series 's.csv' are one file" old "" \
  --ticks 5 --series s.csv --phylogeny ./s.csv
run_case absolute 2 "--newick '$work/case-absolute/s.csv' and --series 's.csv' are one file" old "" \
  --ticks 5 --series s.csv --newick "$work/case-absolute/s.csv"
run_case symlink 2 "--phylogeny 'link.csv' and --series 's.csv' are one file" old "ln -s s.csv link.csv" \
  --ticks 5 --series s.csv --phylogeny link.csv
run_case hard-link 2 "--newick 'hard.nwk' and --phylogeny 'p.csv' are one file" old "ln p.csv hard.nwk" \
  --ticks 5 --phylogeny p.csv --newick hard.nwk
run_case dump-as-series 2 "--series 's.csv' and --dump './s.csv' are one file" old "" \
  --ticks 5 --dump ./s.csv --series s.csv
run_case stdout-twice 2 "--series '/dev/stdout' and --dump '-' are one file" old "" \
  --ticks 5 --dump - --series /dev/stdout
run_case directory 2 "--dump: cannot write 'adir': it is a directory" old "mkdir adir" --ticks 5 --dump adir
run_case fifo 2 "--series: cannot write 'ff': it is a FIFO" old "mkfifo ff" --ticks 5 --series ff
run_case mode-kept 0 "" new "chmod 600 s.csv d.json" "${flags[@]}"
[[ $(stat -c %a "$d/s.csv" "$d/d.json") == $'600\n600' ]] || fail "modes $(stat -c %a "$d"/*)"
run_case new-file-mode 0 "" new "rm p.csv; umask 027" "${flags[@]}"
[[ $(stat -c %a "$d/p.csv") == 640 ]] || fail "p.csv is $(stat -c %a "$d/p.csv"), not 640"
run_case long-name 0 "" either "" "${flags[@]/d.json/$long}"
cmp -s "$d/$long" new/d.json || fail "no complete dump under the long name"
run_case size-limit 1 "--series: writing to the new 's.csv' failed: File too large" old "ulimit -f 4" \
  --ticks "$ticks" --every 50 --quiet --series s.csv --phylogeny p.csv --newick t.nwk

signal_case int-start INT 1
signal_case int-middle INT $((lines / 2))
signal_case int-end INT $lines
signal_case term-start TERM 1
signal_case term-middle TERM $((lines / 2))
signal_case term-end TERM $lines
signal_case hup-middle HUP $((lines / 2))
signal_case kill-start KILL 1
signal_case kill-middle KILL $((lines / 2))
signal_case kill-end KILL $lines

if [[ $namespaced == 1 ]]; then
  # A user namespace's root may mount but not make devices.
  if mknod "$work/probe" c 1 3 2>/dev/null && rm "$work/probe"; then
    run_case device 2 "--dump: cannot write 'null': it is a character device" old \
      "mknod -m 666 null c 1 3" --ticks 5 --dump null
  else
    echo "fault_injection_test: skipped the device case: mknod is not permitted here" >&2
  fi
  run_case read-only 2 "--series: cannot create '$work/case-read-only/ro/.s.csv." old \
    "mkdir ro; cp s.csv ro/; mount --bind ro ro; mount -o remount,bind,ro ro" --ticks 5 --series ro/s.csv
  grep -qF ".tmp': Read-only file system" "$d/err" || fail "$(cat "$d/err")"
  umount "$d/ro"
  # The old files and a small remainder: the series fills it mid-run.
  full_disk="mkdir full; mount -t tmpfs -o size=64k tmpfs full; cp s.csv p.csv full/;
    dd if=/dev/zero of=full/fill bs=4k 2>/dev/null || true; truncate -s -8k full/fill"
  run_case full-disk 1 "--series: writing to the new 'full/s.csv' failed: No space left on device" \
    old "$full_disk" --ticks "$ticks" --every 50 --series full/s.csv --phylogeny full/p.csv
  [[ $(wc -l <"$d/out") -lt $((ticks / 50)) ]] || fail "the run went on after the failed write"
  { cmp -s old/s.csv "$d/full/s.csv" && cmp -s old/p.csv "$d/full/p.csv"; } || fail "full/ changed"
  umount "$d/full"

  # SIGTERM, as a container's stop sends it, to the first process of a PID
  # namespace, which the signal's default action would not end. Under an
  # emulator the first process is the emulator, whose own ending by the
  # signal's default action is what PID 1 is spared.
  name=term-as-pid-1
  if [[ -n ${TAVIMOR_EMULATED:-} ]]; then
    echo "fault_injection_test: skipped $name: the runner runs under $TAVIMOR_EMULATED" >&2
  else
    prepare
    listing "$d" >"$d.before"
    (cd "$d" && exec unshare -p -f --kill-child --mount-proc "$sim" "${unending[@]}" >out 2>err) &
    pid=$!
    wait_for_trace 2
    child=$(tr -d " " <"/proc/$pid/task/$pid/children")
    kill -s TERM "$child"
    timeout 10 tail --pid="$child" -f /dev/null || kill -s KILL "$pid" 2>/dev/null || true
    got=0
    { wait "$pid"; } 2>/dev/null || got=$?
    [[ $got == 143 ]] || fail "exit status $got: $(cat "$d/err")"
    check_files either no
  fi

  # Killed as the first process of a PID namespace and run again there, which
  # gives it the same PID; with its /proc/PID/fd hidden the temporaries have
  # names.
  for proc in shown hidden; do
    name=pid-namespace-fds-$proc
    prepare
    listing "$d" >"$d.before"
    hide=$([[ $proc == hidden ]] && echo "mount -t tmpfs tmpfs /proc/1/fd;" || true)
    in_namespace="$hide exec \"$sim\" \"\$@\" >out 2>err"
    (cd "$d" && exec unshare -p -f --kill-child --mount-proc sh -c "$in_namespace" sh "${unending[@]}") &
    pid=$!
    wait_for_trace 2
    kill -s KILL "$pid"
    { wait "$pid"; } 2>/dev/null || true
    sleep 0.1 # the run dies with unshare, a moment later
    check_files either yes
    left=$(find "$d" -maxdepth 1 -name '.*.tmp' | wc -l)
    [[ ($proc == shown && $left == 0) || ($proc == hidden && $left -gt 0) ]] ||
      fail "$left temporaries left by the kill"
    got=0
    (cd "$d" && exec unshare -p -f --kill-child --mount-proc sh -c "$in_namespace" sh "${flags[@]}") ||
      got=$?
    [[ $got == 0 ]] || fail "the rerun exited $got: $(cat "$d/err")"
    for f in s.csv p.csv t.nwk d.json; do
      cmp -s "$d/$f" "new/$f" || fail "the rerun left no complete $f"
    done
  done
else
  echo "fault_injection_test: skipped device, read-only, full-disk and PID-namespace cases:" \
    "they need root and mount namespaces" >&2
fi

if [[ $failures -gt 0 ]]; then
  echo "fault_injection_test: $failures failed" >&2
  exit 1
fi
echo "fault_injection_test: ok"
