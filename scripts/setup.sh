#!/usr/bin/env bash
# Installs the Debian packages Kestrovane needs (only those missing), then
# configures and builds it: the targets given, or everything.
#   KV_BUILD_DIR  build folder (default: build)
#   KV_SANITIZE   ON: build with AddressSanitizer, UndefinedBehaviorSanitizer
#                 and the standard library's checked indexing
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libsqlite3-dev nlohmann-json3-dev
          libssl-dev openssl libzip-dev zlib1g-dev libgtest-dev googletest libbenchmark-dev fonts-dejavu-core
          xvfb xauth libdw-dev sqlite3 xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

build_dir=${KV_BUILD_DIR:-build}
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ "${CI:-}" = "true" ] && options+=(-DKV_WARNINGS_AS_ERRORS=ON)
[ "${KV_SANITIZE:-OFF}" = "ON" ] && options+=(-DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF)
# A compiler cache, where one is installed, makes rebuilds in other folders cheap.
command -v ccache >/dev/null 2>&1 && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" "${options[@]}"
if [ $# -gt 0 ]; then
  cmake --build "$build_dir" --parallel --target "$@"
else
  cmake --build "$build_dir" --parallel
fi
