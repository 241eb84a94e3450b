#!/bin/sh
# Cuts the UI font down to printable ASCII (32..126) so the game ships a small font file
# instead of the whole family. Run from anywhere; writes assets/fonts/ui.ttf.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
src=${1:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}
# The system interpreter carries the font tools package (python3-fonttools).
/usr/bin/python3 -m fontTools.subset "$src" \
  --unicodes="U+0020-007E" \
  --layout-features="kern" \
  --no-hinting \
  --desubroutinize \
  --name-IDs="*" \
  --output-file="$here/assets/fonts/ui.ttf"
ls -l "$here/assets/fonts/ui.ttf"
