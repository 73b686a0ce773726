#!/usr/bin/env bash
# Builds the project and runs the headless simulation with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release >/dev/null
exec "$root/build/bin/tavimor-sim" "$@"
