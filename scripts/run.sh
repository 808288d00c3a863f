#!/usr/bin/env bash
# Builds the desktop program and runs it against the local game world.
#
#   scripts/run.sh [FOLDER]
#
# gamesim serves the web login, the game and the update host on loopback and
# points FOLDER's kuvo.ini at itself; the program runs in FOLDER (config.xml,
# logs/), a new temporary folder when none is given, and gamesim is stopped
# when the program exits. Without a display the program's windows are
# rendered into pictures instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/release

scripts/install-deps.sh --run
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target kuvo gamesim screenshot

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering the program's"
  echo "windows offscreen instead, two accounts logged in through the login dialog."
  "$build/tools/screenshot/screenshot" "$build/screenshots"
  echo "The pictures are in $build/screenshots"
  exit 0
fi

work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/kuvo-XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)

"$build/sim/gamesim" --settings "$work/kuvo.ini" >"$work/gamesim.log" 2>&1 &
gamesim=$!
trap 'kill "$gamesim" 2>/dev/null || true; wait "$gamesim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q "serving on" "$work/gamesim.log" && break
  if ! kill -0 "$gamesim" 2>/dev/null; then
    cat "$work/gamesim.log" >&2
    exit 1
  fi
  sleep 0.1
done
grep -q "serving on" "$work/gamesim.log" || { echo "gamesim did not start" >&2; exit 1; }

echo "$(head -n 1 "$work/gamesim.log")"
echo "Working folder (config.xml, kuvo.ini, logs/): $work"
echo "Demo accounts, password demo: 10001 logs in at once, 10002 is asked for the code"
echo "its captcha picture shows, 10003 is refused."
cd "$work"
"$build/app/kuvo"
