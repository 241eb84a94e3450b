#!/usr/bin/env bash
# Serves the browser build (build/web/) on http://127.0.0.1:8080/.
#
#   scripts/serve.sh [--host] [--port N] [--dir DIR]
#
# --host listens on every address, for a phone on the same network; off by default, so the
# page is only reachable from this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bind=127.0.0.1
port=8080
dir=build/web
while [ $# -gt 0 ]; do
  case "$1" in
    --host) bind=0.0.0.0 ;;
    --port) port=$2; shift ;;
    --dir) dir=$2; shift ;;
    *) echo "usage: scripts/serve.sh [--host] [--port N] [--dir DIR]" >&2; exit 2 ;;
  esac
  shift
done
[ -f "$dir/index.html" ] || { echo "serve: no $dir/index.html; run 'make web' first" >&2; exit 1; }
exec python3 web/serve.py --bind "$bind" --port "$port" --dir "$dir"
