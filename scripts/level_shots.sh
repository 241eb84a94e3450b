#!/usr/bin/env bash
# Renders every battle of every level, the bot playing, about 3 s after the rig halts at it,
# with the release build in a window on a virtual display, into docs/screenshots/levels/
# (level_N_battle_K.png). Each shot starts level N on a fresh data folder; the bot's taps are
# seeded, so a frame number picks the same moment every time. The frame numbers follow the
# shipped layouts: a level laid out again needs its battles' frames here again (the frame of
# each "Battle started", plus 180).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=./build/release/bubbleride
out=docs/screenshots/levels
mkdir -p "$out"
battles() {
  case $1 in
    1) echo 184 ;;
    2) echo 184 1057 ;;
    3) echo 184 1138 ;;
    4) echo 184 1363 ;;
    5) echo 184 1222 2275 ;;
    6) echo 184 1316 2300 ;;
    7) echo 184 1184 2429 ;;
    8) echo 184 1114 2734 ;;
    9) echo 184 1258 2595 ;;
    10) echo 184 1150 2975 ;;
  esac
}
for level in 1 2 3 4 5 6 7 8 9 10; do
  k=1
  for frames in $(battles "$level"); do
    data=$(mktemp -d)
    xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" --data-dir "$data" --level $((level - 1)) \
      --autoplay --frames "$frames" --screenshot "$out/level_${level}_battle_${k}.png" >/dev/null 2>&1
    rm -rf "$data"
    echo "$out/level_${level}_battle_${k}.png"
    k=$((k + 1))
  done
done
