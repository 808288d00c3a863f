#!/usr/bin/env bash
# Installs the dependencies, builds the program and runs it.
# Until the desktop program exists this runs rectool on the user-info request.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target rectool
echo '{"1":1,"2":{"1":1}}' | build/release/tools/rectool/rectool pack Cmd2 361
