#!/usr/bin/env bash
# Packs the addon ready to unzip into a project's root folder:
#
#   package-addon.sh BUILD_DIR   writes BUILD_DIR/tavimor-addon-VERSION.zip with
#                                addons/tavimor/ (the .gdextension, both
#                                libraries, the icon, LICENSE, README.md);
#                                VERSION is the project's, which the
#                                .gdextension must state too
#
# Builds nothing: BUILD_DIR must be a configured and built release tree, which
# installed both libraries into the demo's addon. Prints the zip's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
addon="$root/apps/godot/demo/addons/tavimor"
readonly ADDON_FILES=(tavimor.gdextension bin/libtavimor.linux.debug.x86_64.so
  bin/libtavimor.linux.release.x86_64.so icons/CellWorldNode.svg LICENSE README.md)

die() { printf 'package-addon: %s\n' "$*" >&2; exit 1; }

project_version() { # project_version BUILD_DIR
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

main() {
  [[ $# -eq 1 ]] || die "usage: package-addon.sh BUILD_DIR"
  local build version file
  build=$(realpath -- "$1")
  version=$(project_version "$build")
  [[ -n "$version" ]] || die "$build is not a configured build (no project version in CMakeCache.txt)"
  local stated
  stated=$(sed -n 's/^version *= *"\(.*\)"$/\1/p' "$addon/tavimor.gdextension")
  [[ "$stated" == "$version" ]] ||
    die "tavimor.gdextension states version '$stated', the project is $version"
  for file in "${ADDON_FILES[@]}"; do
    [[ -f "$addon/$file" ]] || die "the addon has no $file: build first"
  done
  local zip="$build/tavimor-addon-$version.zip"
  (cd "$addon/../.." && python3 - "$zip" "${ADDON_FILES[@]/#/addons/tavimor/}" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + ".tmp", "w", zipfile.ZIP_DEFLATED) as zip_file:
    for path in sys.argv[2:]:
        zip_file.write(path)
PY
  )
  mv "$zip.tmp" "$zip"
  printf '%s\n' "$zip"
}

main "$@"
