#!/usr/bin/env bash
# Installs the Debian packages that building, testing and playing bubbleride need.
# Only missing packages are installed; `apt-get update` runs once, and only then.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config
  nlohmann-json3-dev   # JSON for scenes and the saved document
  libglm-dev           # vector, quaternion and matrix math
  libstb-dev           # stb_truetype / stb_image for text and sprites
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
