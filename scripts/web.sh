#!/usr/bin/env bash
# Builds the browser version with Debian's emscripten into build/web/: index.html, the
# engine module (bubbleride.HASH.js), its wasm and the packed assets (.data) under names
# that carry a hash of their bytes, the web app manifest and its icons (drawn here), the
# service worker, the font's licence, and a .gz (zopfli) and .br copy of each text file.
# page-files.txt lists what the page loads.
#
#   scripts/web.sh          the page as shipped
#   scripts/web.sh --test   also the same page with the test-only queries, in build/web-test/
#
# The JS minifier (npm google-closure-compiler, pinned in web/tools) is what scripts/deps.sh
# installed into build/web-tools/; without it the build goes on unminified, with a warning.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

targets=(bubbleride_web)
if [ "${1:-}" = "--test" ]; then
  targets+=(bubbleride_web_test)
fi
tree=build/web-cmake
tools=$root/build/web-tools
jobs=${JOBS:-$(nproc)}

for tool in emcmake emcc wasm-opt node python3 zopfli brotli; do
  command -v "$tool" >/dev/null || { echo "web: '$tool' is missing; run 'make deps'" >&2; exit 1; }
done
# Debian's emscripten runs its JS tools with the system's node modules.
export NODE_PATH=/usr/share/nodejs

# Host headers must never reach emcc: only these libraries, through a private folder.
mkdir -p "$tools/include" "$tools/cmake"
for lib in nlohmann glm stb; do
  ln -sfn "/usr/include/$lib" "$tools/include/$lib"
done
cat >"$tools/cmake/nlohmann_jsonConfig.cmake" <<EOF
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES "$tools/include")
endif()
EOF
cat >"$tools/cmake/nlohmann_jsonConfigVersion.cmake" <<'EOF'
set(PACKAGE_VERSION 3)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
EOF

closure=OFF
closure_bin=$tools/node_modules/.bin/google-closure-compiler
minifier=()  # for the page's inline script too
if [ -x "$closure_bin" ]; then
  closure=ON
  minifier=("$closure_bin")
  export EM_CLOSURE_COMPILER=$closure_bin
else
  echo "web: no JS minifier in $tools ('make deps' installs it); building without it" >&2
fi

emcmake cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DBR_TESTS=OFF \
  -DBR_BENCH=OFF -DBR_WEB_CLOSURE=$closure \
  -Dnlohmann_json_DIR="$tools/cmake" -DGLM_INCLUDE_DIR="$tools/include" >"$tree.log" 2>&1 ||
  { cat "$tree.log" >&2; exit 1; }
cmake --build "$tree" --target "${targets[@]}" -j "$jobs"

# Hashed names: a file's name changes with its bytes, so a host may cache it for good.
hashed() {
  local file=$1 base ext
  base=${file%.*} ext=${file##*.}
  echo "$base.$(sha256sum "$file" | cut -c1-10).$ext"
}

for target in "${targets[@]}"; do
  out=build/web
  [ "$target" = bubbleride_web_test ] && out=build/web-test
  rm -rf "$out"
  stage=$out/.stage
  mkdir -p "$stage"
  cp "$tree/$target/bubbleride.js" "$stage/"
  # The link's own optimiser stops after one round; running it to a fixed point takes
  # another ~1 % off the wasm. The features are the ones the build compiles for.
  wasm-opt -Oz --converge --enable-sign-ext --enable-mutable-globals --enable-bulk-memory \
    --enable-nontrapping-float-to-int "$tree/$target/bubbleride.wasm" -o "$stage/bubbleride.wasm"
  python3 web/pack_assets.py assets "$stage/bubbleride.data" >/dev/null
  python3 web/make_icon.py "$stage" 192 512
  declare -A names=()
  for f in bubbleride.js bubbleride.wasm bubbleride.data icon-192.png icon-512.png; do
    names[$f]=$(cd "$stage" && hashed "$f")
    mv "$stage/$f" "$out/${names[$f]}"
  done
  rmdir "$stage"
  sed -e "s/bubbleride\.js/${names[bubbleride.js]}/; s/bubbleride\.wasm/${names[bubbleride.wasm]}/" \
    -e "s/bubbleride\.data/${names[bubbleride.data]}/; s/icon-192\.png/${names[icon-192.png]}/" \
    web/index.html | python3 web/shrink_page.py /dev/stdin "$out/index.html" "${minifier[@]}"
  cat >"$out/manifest.webmanifest" <<EOF
{"name":"bubbleride","short_name":"bubbleride","start_url":"./","scope":"./",
"display":"standalone","orientation":"portrait","background_color":"#1b1f3a",
"theme_color":"#000000","icons":[
{"src":"${names[icon-192.png]}","sizes":"192x192","type":"image/png","purpose":"any"},
{"src":"${names[icon-512.png]}","sizes":"512x512","type":"image/png","purpose":"any"}]}
EOF
  # What the page loads; the worker keeps all of it, and the size check counts it.
  loaded=(index.html "${names[bubbleride.js]}" "${names[bubbleride.wasm]}" "${names[bubbleride.data]}"
    manifest.webmanifest "${names[icon-192.png]}" "${names[icon-512.png]}")
  build=$(cat "${loaded[@]/#/$out/}" | sha256sum | cut -c1-12)
  list=$(printf '"%s",' "${loaded[@]}")
  sed -e "s/@BUILD@/$build/" -e "s/@FILES@/[${list%,}]/" web/sw.js |
    python3 web/shrink_page.py /dev/stdin "$out/sw.js"
  loaded+=(sw.js)
  printf '%s\n' "${loaded[@]}" >"$out/page-files.txt"
  cp assets/fonts/LICENSE "$out/font-LICENSE.txt"
  # Compressed once here and served as they are: gzip (by zopfli, smaller than gzip -9) and
  # brotli. PNGs are compressed already.
  for f in "${loaded[@]}" font-LICENSE.txt; do
    case "$f" in *.png) continue ;; esac
    zopfli -c --i15 "$out/$f" >"$out/$f.gz"
    brotli -f -q 11 -o "$out/$f.br" "$out/$f"
  done
  echo "web: built $out/ (closure $closure, build $build)"
  for f in "${loaded[@]}"; do
    gz=$(stat -c %s "$out/$f") br=$gz
    [ -f "$out/$f.gz" ] && gz=$(stat -c %s "$out/$f.gz") br=$(stat -c %s "$out/$f.br")
    printf '  %-30s %8d bytes, %7d gzipped, %7d brotli\n' "$f" "$(stat -c %s "$out/$f")" "$gz" "$br"
  done
done
