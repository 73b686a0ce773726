#!/usr/bin/env bash
# Packs the addon ready to unzip into a project's root folder:
#
#   package-addon.sh BUILD_DIR   writes BUILD_DIR/tavimor-addon-VERSION.zip with
#                                addons/tavimor/ (the .gdextension, the debug
#                                and release libraries of every target, the
#                                icon, the example scene and its script,
#                                LICENSE, README.md); VERSION is the
#                                project's, which the .gdextension must state too
#
# Builds nothing: BUILD_DIR must be a configured and built release tree, and
# the presets linux-arm64 and windows-x86_64 built too, which installed their
# libraries into the demo's addon. A package without one of the targets the
# .gdextension names would fail there, so every one is required. Prints the
# zip's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
addon="$root/apps/godot/demo/addons/tavimor"
# library file|the preset that builds it
readonly LIBRARIES=(
  "bin/libtavimor.linux.debug.x86_64.so|release" "bin/libtavimor.linux.release.x86_64.so|release"
  "bin/libtavimor.linux.debug.arm64.so|linux-arm64" "bin/libtavimor.linux.release.arm64.so|linux-arm64"
  "bin/libtavimor.windows.debug.x86_64.dll|windows-x86_64"
  "bin/libtavimor.windows.release.x86_64.dll|windows-x86_64")
readonly ADDON_FILES=(tavimor.gdextension "${LIBRARIES[@]%%|*}" icons/CellWorldNode.svg
  examples/example.tscn examples/example.gd LICENSE README.md)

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
  local entry missing=()
  for entry in "${LIBRARIES[@]}"; do
    grep -q "= \"${entry%%|*}\"" "$addon/tavimor.gdextension" || die "tavimor.gdextension does not name ${entry%%|*}"
    [[ -f "$addon/${entry%%|*}" ]] || missing+=("${entry%%|*} (scripts/build.sh ${entry#*|})")
  done
  [[ ${#missing[@]} -eq 0 ]] || die "the addon has no $(printf '%s, ' "${missing[@]}" | sed 's/, $//'): build first"
  for file in "${ADDON_FILES[@]}"; do
    [[ -f "$addon/$file" ]] || die "the addon has no $file"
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
