#!/usr/bin/env bash
# Soak: the bot plays the ten levels twenty times over (200 levels) in one process on a fresh
# data folder. Prints the live scene objects after every level, the peak and current
# resident memory after every round (level 10 and level 200 included), and the saved
# document at the end; fails when a level is lost, when the saved document disagrees with
# what was counted, or when the objects left after the last round exceed the first round's.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN="${BIN:-./build/release/bubbleride}"
ROUNDS="${ROUNDS:-20}"
DATA=build/soak-data
LOG=build/soak.log
rm -rf "$DATA"
mkdir -p build
status=0
"$BIN" --demo --rounds "$ROUNDS" --data-dir "$DATA" > "$LOG" 2> build/soak.err || status=$?
grep -E '^(level|memory|saved document|demo)' "$LOG" || true

levels=$(grep -c ': win,' "$LOG" || true)
first=$(grep -E '^level 10: win' "$LOG" | sed -E 's/.*objects ([0-9]+).*/\1/')
last=$(grep -E "^level $((ROUNDS * 10)): win" "$LOG" | sed -E 's/.*objects ([0-9]+).*/\1/')
echo "soak: $levels levels won; live objects at the end of level 10: ${first:-?}," \
     "of level $((ROUNDS * 10)): ${last:-?}"
grep -E '^memory after level (10|'"$((ROUNDS * 10))"'):' "$LOG" | sed 's/^/soak: /' || true
if [ "$status" -ne 0 ]; then
  echo "soak: the demo failed (exit $status); see $LOG and build/soak.err"
  exit 1
fi
if [ -n "${first:-}" ] && [ -n "${last:-}" ] && [ "$last" -gt "$first" ]; then
  echo "soak: scene objects grew from $first to $last over the rounds"
  exit 1
fi
