#!/usr/bin/env bash
# Builds the browser version with Debian's emscripten into build/web/: index.html, the
# engine module (bubbleride.js), its bubbleride.wasm and the packed assets
# (bubbleride.data), plus the font's licence beside them.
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
jobs=$(nproc)

for tool in emcmake emcc node python3; do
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
if [ -x "$closure_bin" ]; then
  closure=ON
  export EM_CLOSURE_COMPILER=$closure_bin
else
  echo "web: no JS minifier in $tools ('make deps' installs it); building without it" >&2
fi

emcmake cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DBR_TESTS=OFF \
  -DBR_BENCH=OFF -DBR_WEB_CLOSURE=$closure \
  -Dnlohmann_json_DIR="$tools/cmake" -DGLM_INCLUDE_DIR="$tools/include" >"$tree.log" 2>&1 ||
  { cat "$tree.log" >&2; exit 1; }
cmake --build "$tree" --target "${targets[@]}" -j "$jobs"

for target in "${targets[@]}"; do
  out=build/web
  [ "$target" = bubbleride_web_test ] && out=build/web-test
  mkdir -p "$out"
  cp web/index.html "$out/index.html"
  cp "$tree/$target/bubbleride.js" "$tree/$target/bubbleride.wasm" "$out/"
  cp assets/fonts/LICENSE "$out/font-LICENSE.txt"
  python3 web/pack_assets.py assets "$out/bubbleride.data" >/dev/null
  echo "web: built $out/ (closure $closure)"
  for f in index.html bubbleride.js bubbleride.wasm bubbleride.data; do
    printf '  %-16s %8d bytes, %7d gzipped\n' "$f" "$(stat -c %s "$out/$f")" \
      "$(gzip -9c "$out/$f" | wc -c)"
  done
done
