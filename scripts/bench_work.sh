#!/usr/bin/env bash
# The stress frame's work at 1x, 4x and 16x of its load, counted by callgrind: instructions,
# and the misses of a simulated 512 KB (a core's own) and 8 MB (shared) cache. None of them
# moves with a shared machine's load; together they show whether time grows with the work
# or with the frame's data outgrowing a cache. Uses the release build of `make bench` (build/bench); takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v valgrind >/dev/null; then
  echo "bench_work: valgrind is needed (apt-get install valgrind)" >&2
  exit 1
fi
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBR_TESTS=OFF -DBR_BENCH=ON >/dev/null
cmake --build build/bench --target bubbleride_bench -j "$(nproc)"
frames=60  # kCountedFrames in bench/stress_bench.cpp
scales=(1 4 16)
caches=(524288 8388608)  # a core's second-level cache, a shared last-level one
declare -A logs
for scale in "${scales[@]}"; do  # side by side: each run is one core
  for cache in "${caches[@]}"; do
    log=$(mktemp)
    logs[$scale.$cache]=$log
    # Google Benchmark 1.7 reads the minimum time as bare seconds ("0.01s" is refused).
    valgrind --tool=callgrind --instr-atstart=no --cache-sim=yes --LL=$cache,16,64 \
      --callgrind-out-file=/dev/null ./build/bench/bubbleride_bench \
      --benchmark_filter="Stress.Frame/${scale}\$" --benchmark_min_time=0.01 >/dev/null 2>"$log" &
  done
done
wait
# Events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw
counted() {
  local counts
  read -r -a counts <<<"$(sed -nE 's/.*Collected : ([0-9 ]+)$/\1/p' "$1" | tail -n 1)"
  if [ "${#counts[@]}" -lt 9 ] || [ "${counts[0]}" -eq 0 ]; then
    echo "bench_work: nothing counted (valgrind headers missing at build?)" >&2
    return 1
  fi
  echo "$((counts[0] / frames)) $(((counts[6] + counts[7] + counts[8]) / frames))"
}
printf "%-16s %20s %24s %24s\n" "per frame" "instructions" "misses of 512 KB" "misses of 8 MB"
for scale in "${scales[@]}"; do
  read -r ir small <<<"$(counted "${logs[$scale.524288]}")"
  read -r _ large <<<"$(counted "${logs[$scale.8388608]}")"
  rm -f "${logs[$scale.524288]}" "${logs[$scale.8388608]}"
  b_ir=${b_ir:-$ir} b_small=${b_small:-$small} b_large=${b_large:-$large}
  awk -v s="$scale" -v a="$ir" -v ba="$b_ir" -v b="$small" -v bb="$b_small" -v c="$large" \
    -v bc="$b_large" 'BEGIN {
    printf "Stress.Frame/%-3s %9.2f M (%6.2fx) %11.1f k (%7.2fx) %11.1f k (%7.2fx)\n",
      s, a / 1e6, a / ba, b / 1e3, b / bb, c / 1e3, c / bc }'
done
