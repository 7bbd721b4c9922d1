#!/usr/bin/env bash
# Builds everything and starts the game: in the launcher when it is built, else the document in a browser.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh
launcher=build/native/launcher/drevmoor
if [ -x "$launcher" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$launcher"
fi
url="file://$PWD/build/game.html"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xdg-open >/dev/null; then
  exec xdg-open "$url"
fi
echo "No display: open $url in a browser."
