#!/usr/bin/env bash
# The stress frame's work in instructions (callgrind), at 1x, 4x and 16x of its load: the
# measure of linear growth that a shared machine's load and its caches do not move. Uses the
# release build of `make bench` (build/bench); takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v valgrind >/dev/null; then
  echo "bench_work: valgrind is needed (apt-get install valgrind)" >&2
  exit 1
fi
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBR_TESTS=OFF -DBR_BENCH=ON >/dev/null
cmake --build build/bench --target bubbleride_bench -j "$(nproc)"
frames=60  # kCountedFrames in bench/stress_bench.cpp
base=""
for scale in 1 4 16; do
  log=$(mktemp)
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/dev/null \
    ./build/bench/bubbleride_bench --benchmark_filter="Stress.Frame/${scale}\$" \
    --benchmark_min_time=0.01s >/dev/null 2>"$log"
  total=$(sed -nE 's/.*Collected : ([0-9]+).*/\1/p' "$log" | tail -n 1)
  rm -f "$log"
  if [ -z "$total" ] || [ "$total" -eq 0 ]; then
    echo "bench_work: no instructions counted at ${scale}x (valgrind headers missing at build?)" >&2
    exit 1
  fi
  per=$((total / frames))
  base=${base:-$per}
  awk -v s="$scale" -v p="$per" -v b="$base" \
    'BEGIN { printf "Stress.Frame/%-3s %12.2f M instructions per frame  %6.2fx of 1x\n", s, p / 1e6, p / b }'
done
