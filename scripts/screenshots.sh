#!/usr/bin/env bash
# Renders the README's screenshots with the release build in a window on a virtual display
# and writes them to docs/screenshots/. Each run starts on a fresh data folder, so the
# frame numbers pick the same moments every time (the bot's taps are seeded).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=./build/release/bubbleride
out=docs/screenshots
mkdir -p "$out"
shot() {  # name, then the game's flags
  local name=$1; shift
  local data; data=$(mktemp -d)
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" --data-dir "$data" "$@" \
    --screenshot "$out/$name.png" 2>/dev/null | grep -E "^(screenshot|frames)"
  rm -rf "$data"
}
shot level1_start --frames 30                 # the first level with the swipe hint
shot battle --level 3 --frames 150            # enemies walking up, their bubbles, the hands
shot popping --autoplay --frames ${POP_FRAME:-160}   # bubbles popping, coins flying
shot win --autoplay --frames ${WIN_FRAME:-660}       # the win panel
shot lose --frames ${LOSE_FRAME:-1480}                # nobody touches: the lose panel
shot later_level --level 7 --frames 60        # a later level under its own sky
shot first_frame --frames 1                   # the very first frame: the cover says Loading
shot touch --autoplay --frames ${TOUCH_FRAME:-157}   # the right hand reaching for a bubble
shot hand_after_touch --autoplay --frames ${HOME_FRAME:-420}   # the stage cleared, the hand home
shot stage_progress --level 4 --autoplay --frames 1100          # stage progress, a light sky
shot stage_progress_night --level 9 --autoplay --frames 1500    # and the night sky
shot death_squash --autoplay --frames ${SQUASH_FRAME:-186}    # a dying toy squashing, face and all
shot coin_stream --autoplay --frames ${STREAM_FRAME:-215}     # its payout streaming to the counter
shot hud_light --level 8 --frames 40          # the HUD on the brightest sky
shot hud_dark --level 2 --frames 40           # and on the night sky
shot win_effects --autoplay --frames ${CONFETTI_FRAME:-650}   # the win panel's confetti
