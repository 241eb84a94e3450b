#!/usr/bin/env bash
# Installs the Debian packages that building, testing and playing bubbleride need.
# Only missing packages are installed; `apt-get update` runs once, and only then.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config ccache
  nlohmann-json3-dev   # JSON for scenes and the saved document
  libglm-dev           # vector, quaternion and matrix math
  libstb-dev           # stb_truetype / stb_image for text and sprites
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  valgrind             # make bench-work counts a stress frame's instructions
  libglfw3-dev libgles-dev libegl-dev libgl1-mesa-dri  # the desktop window, GL ES 3.0
  libopenal-dev        # the desktop sound output (OpenAL Soft)
  sox                  # make test reads the statistics of a recorded run's sound
  xvfb xauth           # windowed runs and screenshots on machines without a display
  fonts-dejavu-core python3-fonttools  # the UI font and its subset for the web page
  python3-pil          # scripts/readability.py reads the screenshots' pixels
  clang libclang-rt-14-dev  # fuzz targets (libFuzzer)
  emscripten binaryen  # the browser build and its wasm optimiser
  zopfli brotli        # the browser build's files compressed once at build time
  chromium             # the browser end-to-end test
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser build's npm tools, from the committed lockfiles into build/ (the JS minifier,
# the play test's browser driver), so nothing downloads at build time. Only when missing.
cd "$(dirname "$0")/.."
for pair in web/tools:build/web-tools web/e2e:build/web-e2e; do
  from=${pair%%:*} to=${pair#*:}
  if [ ! -d "$to/node_modules" ] || ! cmp -s "$from/package-lock.json" "$to/package-lock.json"; then
    echo "deps: npm packages of $from"
    mkdir -p "$to"
    cp "$from/package.json" "$from/package-lock.json" "$to/"
    (cd "$to" && npm ci --no-audit --no-fund --loglevel=error) || { rm -rf "$to/node_modules"; exit 1; }
  fi
done
