#!/usr/bin/env bash
# Installs the Debian packages that building, testing and playing bubbleride need:
# `deps.sh SET` installs one command's set (below).
# Only missing packages are installed; `apt-get update` runs once, and only then.
set -euo pipefail

# What each command needs, so that playing never pulls in the browser toolchain:
#   play   build and run the desktop game (make play, demo, soak)
#   test   play + the debug build's tests, the browser build and its end-to-end test (make test)
#   web    play's compiler and libraries + the browser build (make web, serve)
#   bench  play + Google Benchmark and valgrind (make bench, bench-work)
#   fuzz   play + clang's libFuzzer (make fuzz)
# With no argument, everything.
play=(
  g++ cmake ninja-build make pkg-config ccache
  nlohmann-json3-dev   # JSON for scenes and the saved document
  libglm-dev           # vector, quaternion and matrix math
  libstb-dev           # stb_truetype / stb_image for text and sprites
  libglfw3-dev libgles-dev libegl-dev libgl1-mesa-dri  # the desktop window, GL ES 3.0
  libopenal-dev        # the desktop sound output (OpenAL Soft)
)
web=(
  fonts-dejavu-core python3-fonttools  # the UI font and its subset for the web page
  emscripten binaryen  # the browser build and its wasm optimiser
  zopfli brotli        # the browser build's files compressed once at build time
)
tests=(
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev     # the debug build compiles the benchmarks too
  sox                  # make test reads the statistics of a recorded run's sound
  xvfb xauth           # windowed runs and screenshots on machines without a display
  python3-pil          # scripts/readability.py reads the screenshots' pixels
  chromium             # the browser end-to-end test
)
bench=(
  libbenchmark-dev
  valgrind             # make bench-work counts a stress frame's instructions
)
fuzz=(
  clang libclang-rt-14-dev  # fuzz targets (libFuzzer)
)

set_name=${1:-all}
npm_dirs=()
case "$set_name" in
  play) packages=("${play[@]}") ;;
  test) packages=("${play[@]}" "${web[@]}" "${tests[@]}")
        npm_dirs=(web/tools:build/web-tools web/e2e:build/web-e2e) ;;
  web) packages=("${play[@]}" "${web[@]}")
       npm_dirs=(web/tools:build/web-tools) ;;
  bench) packages=("${play[@]}" "${bench[@]}") ;;
  fuzz) packages=("${play[@]}" "${fuzz[@]}") ;;
  all) packages=("${play[@]}" "${web[@]}" "${tests[@]}" "${bench[@]}" "${fuzz[@]}")
       npm_dirs=(web/tools:build/web-tools web/e2e:build/web-e2e) ;;
  *) echo "deps: unknown set '$set_name' (play, test, web, bench, fuzz or all)" >&2; exit 2 ;;
esac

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
for pair in ${npm_dirs[@]+"${npm_dirs[@]}"}; do
  from=${pair%%:*} to=${pair#*:}
  if [ ! -d "$to/node_modules" ] || ! cmp -s "$from/package-lock.json" "$to/package-lock.json"; then
    echo "deps: npm packages of $from"
    mkdir -p "$to"
    cp "$from/package.json" "$from/package-lock.json" "$to/"
    (cd "$to" && npm ci --no-audit --no-fund --loglevel=error) || { rm -rf "$to/node_modules"; exit 1; }
  fi
done
