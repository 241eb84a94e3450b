#!/bin/sh
# Cuts the UI font down to printable ASCII (32..126) so the game ships a small font file
# instead of the whole family. Run from anywhere; writes assets/fonts/ui.ttf.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
src=${1:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}
# The system interpreter carries the font tools package (python3-fonttools). The names kept
# are the font's own, its copyright and the address of its licence: the licence text itself
# ships beside the font (assets/fonts/LICENSE, and font-LICENSE.txt beside the web page), so
# the page does not download it a second time inside the font.
/usr/bin/python3 -m fontTools.subset "$src" \
  --unicodes="U+0020-007E" \
  --layout-features="kern" \
  --no-hinting \
  --desubroutinize \
  --name-IDs="0,1,2,3,4,5,6,14" \
  --output-file="$here/assets/fonts/ui.ttf"
ls -l "$here/assets/fonts/ui.ttf"
