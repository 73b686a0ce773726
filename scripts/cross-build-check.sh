#!/usr/bin/env bash
# The world must depend neither on the compiler nor on the platform: a clang
# build runs the recorded history tests, the Windows x86-64 build runs every
# unit suite under wine and the Linux arm64 build under qemu-user (with its
# library's in-engine suite in an arm64 engine, also under qemu), and each
# of their runners' traces and dumps must equal, byte for byte, those of the
# gcc build in build/ (which scripts/test.sh has just built).
#
#   cross-build-check.sh [TARGET...]   TARGETs among clang, windows-x86_64 and
#                                      linux-arm64; all three by default
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(clang windows-x86_64 linux-arm64)

[[ -x build/bin/tavimor-sim ]] || { echo "cross-build: build the release preset first" >&2; exit 1; }

# runner TARGET: the command that starts TARGET's runner here.
runner() {
  case "$1" in
    gcc) echo build/bin/tavimor-sim ;;
    clang) echo build-clang/bin/tavimor-sim ;;
    windows-x86_64) echo cmake/toolchains/run-under-wine.sh build-windows-x86_64/bin/tavimor-sim.exe ;;
    linux-arm64) echo qemu-aarch64 -L /usr/aarch64-linux-gnu build-linux-arm64/bin/tavimor-sim ;;
    *) echo "cross-build: no target $1" >&2; exit 2 ;;
  esac
}

for target in "${targets[@]}"; do
  runner "$target" >/dev/null
  echo "== $target" >&2
  cmake --preset "$target" >/dev/null
  cmake --build --preset "$target"
  # Now and then wine fails to start a program while its server shuts down,
  # or to end one that has printed its whole result: such a test is run again
  # (twice at most), while a test that fails as a program fails every time.
  retry=()
  [[ $target == windows-x86_64 ]] && retry=(--timeout 60 --repeat until-pass:3)
  ctest --preset "$target" -j "$(nproc)" "${retry[@]}"
done

work=build/cross-build
rm -rf "$work"
mkdir -p "$work"
# A steered run through a hazard change, long enough for births, deaths and
# speciation; a harsh world; a dump written to the standard output. @DUMP@
# is where the dump goes, replacing a file already there.
cases=(
  "--pilot --ticks 20000 --every 500 --hazard-at 5000:40 --hazard-at 12000:-15 --dump @DUMP@"
  "--hazard -400 --ticks 3000 --every 100 --dump @DUMP@"
  "--ticks 2000 --every 1000 --dump -"
)
status=0
for i in "${!cases[@]}"; do
  for target in gcc "${targets[@]}"; do
    read -ra command <<<"$(runner "$target")"
    read -ra args <<<"${cases[$i]//@DUMP@/$work/$i.$target.dump.json}"
    [[ ${cases[$i]} != *@DUMP@* ]] || echo "an older dump" >"$work/$i.$target.dump.json"
    "${command[@]}" "${args[@]}" >"$work/$i.$target.trace.txt" 2>"$work/$i.$target.stderr.txt" || {
      echo "cross-build: the $target runner failed on ${cases[$i]}: $(cat "$work/$i.$target.stderr.txt")" >&2
      status=1
    }
    [[ $target == gcc ]] && continue
    for kind in trace.txt dump.json; do
      [[ -f $work/$i.gcc.$kind ]] || continue
      cmp -s "$work/$i.gcc.$kind" "$work/$i.$target.$kind" || {
        echo "cross-build: the gcc and $target runners differ in their $kind on ${cases[$i]} ($work)" >&2
        status=1
      }
    done
  done
done
[[ $status -eq 0 ]] || exit "$status"
echo "cross-build: gcc and ${targets[*]} agree on the traces and dumps of ${#cases[@]} runs"
