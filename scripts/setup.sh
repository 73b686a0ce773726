#!/usr/bin/env bash
# Installs the build and test tools from Debian's packages. Idempotent: when
# everything is present it only checks and returns.
set -euo pipefail

# clang: the cross-build check and the fuzzers (libFuzzer's runtime is in
# libclang-rt-dev); clang-tidy and clang-format: scripts/lint.sh; mingw-w64
# with wine, and the aarch64 compiler with qemu-user: the Windows x86-64 and
# Linux arm64 builds and their tests.
packages=(
  bubblewrap
  clang
  clang-format
  clang-tidy
  cmake
  g++
  g++-aarch64-linux-gnu
  g++-mingw-w64-x86-64-posix
  libc6-dev-arm64-cross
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
  qemu-user
  wine
  wine64
)

root=$(cd "$(dirname "$0")/.." && pwd)

# For each cross target, in build-cross-deps/<target> where its toolchain file
# looks: GoogleTest built from Debian's sources of the host's, and the host's
# nlohmann-json (headers only, its package files relocatable), apart from the
# host's other headers.
cross_dependencies() {
  local target prefix
  for target in windows-x86_64 linux-arm64; do
    prefix=$root/build-cross-deps/$target
    if [[ ! -f $prefix/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake ]]; then
      mkdir -p "$prefix/include" "$prefix/share/cmake"
      cp -r /usr/include/nlohmann "$prefix/include/"
      cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
    fi
    [[ -f $prefix/lib/cmake/GTest/GTestConfig.cmake ]] && continue
    echo "setup: building GoogleTest for $target" >&2
    cmake -S /usr/src/googletest -B "$prefix-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$target.cmake" \
      -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build "$prefix-build" -j 8 >/dev/null
    cmake --install "$prefix-build" >/dev/null
    rm -rf "$prefix-build"
  done
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  cross_dependencies
  exit 0
fi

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
cross_dependencies
