#!/usr/bin/env bash
# Installs the dependencies, builds the development preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Every include points down the layers (see the developers' guide).
scripts/check-layers.py
jobs=$(nproc)
cmake --preset dev
cmake --build --preset dev -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --preset dev -j "$jobs"
# The windows once more on a real X server, when one can be had.
if command -v xvfb-run >/dev/null; then
  QT_QPA_PLATFORM=xcb xvfb-run -a ctest --preset dev -j "$jobs" -L gui
fi
