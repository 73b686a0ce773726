#!/usr/bin/env bash
# Installs the build and test tools from Debian's packages. Idempotent: when
# everything is present it only checks and returns.
set -euo pipefail

# clang: the cross-build check and the fuzzers (libFuzzer's runtime is in
# libclang-rt-dev); clang-tidy and clang-format: scripts/lint.sh.
packages=(
  bubblewrap
  clang
  clang-format
  clang-tidy
  cmake
  g++
  libbenchmark-dev
  libclang-rt-dev
  libgmock-dev
  libgtest-dev
  ninja-build
  nlohmann-json3-dev
  python3
  python3-biopython
  python3-matplotlib
  python3-pandas
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: need root (or sudo) to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q >/dev/null
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
