#!/usr/bin/env bash
# Opens the game's window, or says in one line why it cannot and what to run instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here to open the game's window on: try 'make demo' (headless autoplay)" \
       "or 'make web' then 'make serve' (the browser build)."
  exit 0
fi
exec ./build/release/bubbleride "$@"
