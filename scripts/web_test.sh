#!/usr/bin/env bash
# Tests the browser build: the size budget of the shipped page, then the play test in the
# system's chromium (web/e2e/e2e.js) on the test page.
#
#   scripts/web_test.sh [--size-only] [--measure] [--screenshots DIR]
#
# The whole page (every file it loads: html, js, wasm, packed assets with the font, service
# worker, manifest, icons) must stay within 300 KB as served gzipped. Without chromium the browser test is skipped with a note, except under CI
# (CI=true), where it is required. --measure adds the frame-rate figures.
set -euo pipefail
cd "$(dirname "$0")/.."

size_only=0
e2e_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --size-only) size_only=1 ;;
    --measure) e2e_args+=(--measure) ;;
    --screenshots) e2e_args+=(--screenshots "$2"); shift ;;
    *) echo "usage: scripts/web_test.sh [--size-only] [--measure] [--screenshots DIR]" >&2; exit 2 ;;
  esac
  shift
done

have_browser=0
command -v chromium >/dev/null && have_browser=1
if [ "${CI:-}" = true ] && [ $have_browser = 0 ] && [ $size_only = 0 ]; then
  echo "web_test: chromium is required under CI; run 'make deps'" >&2
  exit 1
fi

if [ $size_only = 0 ] && [ $have_browser = 1 ]; then
  bash scripts/web.sh --test
else
  bash scripts/web.sh
fi

# Every file the page loads (page-files.txt: hashed names, worker, manifest, icons), as
# served: the build's .gz, or the file itself where it has none (the PNGs).
budget=300000
total=0
brotli_total=0
while read -r f; do
  [ -n "$f" ] || continue
  if [ -f "build/web/$f.gz" ]; then
    total=$((total + $(stat -c %s "build/web/$f.gz")))
    brotli_total=$((brotli_total + $(stat -c %s "build/web/$f.br")))
  else
    total=$((total + $(stat -c %s "build/web/$f")))
    brotli_total=$((brotli_total + $(stat -c %s "build/web/$f")))
  fi
done <build/web/page-files.txt
if [ $total -gt $budget ]; then
  echo "web_test: the page is $total bytes gzipped, over the budget of $budget" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
echo "web_test: the page is $total bytes gzipped (budget $budget), $brotli_total with brotli"

if [ $size_only = 1 ]; then
  echo "1 passed, 0 failed"
  exit 0
fi
if [ $have_browser = 0 ]; then
  echo "web_test: no chromium here; the browser test is skipped"
  echo "1 passed, 0 failed"
  exit 0
fi

modules=build/web-e2e
if [ ! -d "$modules/node_modules/playwright-core" ]; then
  echo "web_test: no playwright-core in $modules; run 'make deps'" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
NODE_PATH=$PWD/$modules/node_modules node web/e2e/e2e.js --dir build/web-test "${e2e_args[@]}"
