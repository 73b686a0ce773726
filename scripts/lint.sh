#!/usr/bin/env bash
# Static checks: clang-tidy (.clang-tidy) over every source of the release
# build's compile database and those only the Windows build compiles, and
# clang-format (.clang-format) over every C++ file in git, changing nothing.
# Prints the findings per check and fails on any.
#
#   scripts/lint.sh          both
#   scripts/lint.sh tidy     clang-tidy only
#   scripts/lint.sh format   clang-format only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
what=${1:-all}
status=0

if [[ $what == all || $what == tidy ]]; then
  [[ -f build/compile_commands.json ]] || "$root/scripts/build.sh" release >/dev/null
  log=build/clang-tidy.log
  run-clang-tidy -p build -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" -quiet "$root/(libs|apps|fuzz)/" >"$log" 2>&1 || true
  # Sources only the Windows build compiles, parsed as mingw's compiler does:
  # clang finds mingw's C headers but not its posix C++ library's.
  [[ -f build-windows-x86_64/compile_commands.json ]] || cmake --preset windows-x86_64 >/dev/null
  mapfile -t windows_only < <(python3 -c '
import json, sys
def files(build): return {e["file"] for e in json.load(open(build + "/compile_commands.json"))}
print("\n".join(sorted(f for f in files("build-windows-x86_64") - files("build") if f.startswith(sys.argv[1]))))
' "$root/apps/")
  mingw_includes=()
  while read -r dir; do mingw_includes+=("--extra-arg=-isystem$dir"); done < <(
    x86_64-w64-mingw32-g++-posix -xc++ -E -v /dev/null 2>&1 | sed -n 's|^ \(/.*/include/c++.*\)$|\1|p')
  [[ ${#windows_only[@]} -eq 0 ]] || clang-tidy -p build-windows-x86_64 --quiet --extra-arg=--target=x86_64-w64-mingw32 \
    "${mingw_includes[@]}" "${windows_only[@]}" >>"$log" 2>&1 || true
  findings=$(sed -r 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*: (warning|error): ' | sort -u || true)
  if [[ -n "$findings" ]]; then
    echo "lint: clang-tidy findings per check (all in $log):"
    grep -oE '\[[A-Za-z0-9.,-]+\]$' <<<"$findings" | sort | uniq -c | sort -rn
    status=1
  else
    echo "lint: clang-tidy clean"
  fi
fi

if [[ $what == all || $what == format ]]; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.hpp')
  if clang-format --dry-run -Werror "${sources[@]}" >build/clang-format.log 2>&1; then
    echo "lint: clang-format clean"
  else
    echo "lint: clang-format would change $(grep -c 'error:' build/clang-format.log) places in" \
         "$(grep 'error:' build/clang-format.log | cut -d: -f1 | sort -u | wc -l) files (all in build/clang-format.log)"
    status=1
  fi
fi
exit "$status"
