#!/usr/bin/env bash
# Runs a Windows program under wine in a prefix of its own, made once
# (the lock lets parallel tests wait for the first to make it), without
# wine's diagnostics on stderr, which tests read.
set -euo pipefail
prefix=${TAVIMOR_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tavimor-wine}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f $prefix/system.reg ]]; then
  mkdir -p "$(dirname "$prefix")"
  (flock 9; [[ -f $prefix/system.reg ]] || wineboot -i >/dev/null 2>&1) 9>"$prefix.lock"
fi
exec wine "$@"
