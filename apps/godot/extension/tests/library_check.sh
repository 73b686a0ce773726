#!/usr/bin/env bash
# The addon library as the engine and the user's system see it: it exports
# the entry alone (a Windows DLL through exports.def, a Linux library through
# exports.map), and a Linux one needs no C++ runtime of the system's and no
# glibc newer than the README's platform table states.
#
#   library_check.sh OBJDUMP LIBRARY...
set -euo pipefail
objdump="$1"
shift
readonly ENTRY=tavimor_extension_init GLIBC_FLOOR=2.35
status=0

for library in "$@"; do
  if [[ $library == *.dll ]]; then
    exported=$("$objdump" -p "$library" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
      sed -n 's/^\s*\[ *[0-9]*\] //p')
  else
    symbols=$("$objdump" -T "$library")
    exported=$(awk '$2 == "g" && $4 != "*UND*" { print $NF }' <<<"$symbols")
    if runtime=$(grep -oE '(GLIBCXX|CXXABI|GCC)_[0-9.]+' <<<"$symbols" | sort -u) && [[ -n $runtime ]]; then
      echo "$library needs the system's C++ runtime: $(tr '\n' ' ' <<<"$runtime")" >&2
      status=1
    fi
    newest=$(grep -oE 'GLIBC_[0-9.]+' <<<"$symbols" | sed 's/GLIBC_//' | sort -V | tail -n 1)
    if [[ $(printf '%s\n' "$newest" "$GLIBC_FLOOR" | sort -V | tail -n 1) != "$GLIBC_FLOOR" ]]; then
      echo "$library needs glibc $newest, newer than the stated $GLIBC_FLOOR" >&2
      status=1
    fi
  fi
  if [[ $exported != "$ENTRY" ]]; then
    printf '%s exports %s, not the entry alone:\n%s\n' "$library" "$(wc -l <<<"$exported")" "$exported" >&2
    status=1
  fi
done
exit "$status"
