#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Safe to run again.
#
#   scripts/install-deps.sh         the program, the tests, the benchmarks and fuzzing
#   scripts/install-deps.sh --run   only what the release build of the program needs
set -euo pipefail

packages=(
  build-essential cmake ninja-build python3 pkg-config
  libpoco-dev libssl-dev zlib1g-dev
  qt6-base-dev libgl-dev qt6-translations-l10n
  fonts-wqy-microhei
)
if [[ "${1:-}" != "--run" ]]; then
  packages+=(
    xvfb xauth
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libprotobuf-dev protobuf-compiler
    clang libclang-rt-14-dev
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
