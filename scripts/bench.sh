#!/usr/bin/env bash
# `make bench`: a release build of the benchmarks in build/bench, run once, one table.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBR_TESTS=OFF -DBR_BENCH=ON >/dev/null
cmake --build build/bench --target bubbleride_bench -j "$(nproc)"
echo "machine: $(nproc) cores"
./build/bench/bubbleride_bench "$@"
