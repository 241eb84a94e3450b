#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) with clang and runs each for FUZZ_SECONDS
# (default 60), all at once, on its seed corpus (fuzz/corpus/<target>), with its dictionary
# (fuzz/<target>.dict) and extra flags (fuzz/<target>.flags) where present. Prints one line per
# target with its run time and number of inputs run; fails when a target finds a crash,
# leaving the input under build/fuzz/crashes/ (keep it as a test case in tests/).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build=build/fuzz
jobs="${JOBS:-$(nproc)}"

# A debug build with its checks and sanitizers, optimised a little (the JSON readers at -O0
# run several times fewer inputs in the same time). Every library is built with the
# fuzzer's coverage hooks: without them it sees only the targets' own few lines and cannot
# tell which inputs reach new code in the readers.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$PWD/fuzz/coverage_ignore.txt" \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DBR_SANITIZE=ON -DBR_FUZZ=ON -DBR_TESTS=OFF -DBR_BENCH=OFF >/dev/null
targets=()
for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

mkdir -p "$build/crashes" "$build/logs"
pids=()
for t in "${targets[@]}"; do
  # New inputs go to a corpus of the build's own; the seeds in the tree stay as they are.
  mkdir -p "$build/corpus/$t"
  args=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
        -artifact_prefix="$build/crashes/$t-")
  [ -f "fuzz/$t.dict" ] && args+=(-dict="fuzz/$t.dict")
  # A target's own flags, one per line (the scene loader's inputs reach deep nesting and
  # long lists only past libFuzzer's default length).
  if [ -f "fuzz/$t.flags" ]; then
    while read -r flag; do [ -n "$flag" ] && args+=("$flag"); done <"fuzz/$t.flags"
  fi
  (
    start=$(date +%s.%N)
    set +e
    "$build/$t" "${args[@]}" "$build/corpus/$t" "fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1
    rc=$?
    set -e
    end=$(date +%s.%N)
    awk -v rc="$rc" -v s="$start" -v e="$end" 'BEGIN { print rc, e - s }' >"$build/logs/$t.result"
  ) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

failed=0
printf '%-22s %8s %12s %10s  %s\n' target seconds inputs per-second result
for t in "${targets[@]}"; do
  read -r rc elapsed <"$build/logs/$t.result"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/logs/$t.log" | tail -1)
  result=ok
  if [ "$rc" -ne 0 ]; then
    result="CRASH (exit $rc, see $build/logs/$t.log)"
    failed=1
  fi
  printf '%-22s %8.1f %12s %10s  %s\n' "$t" "$elapsed" "${execs:-?}" "${rate:-?}" "$result"
done
if [ "$failed" -ne 0 ]; then
  ls "$build/crashes"
  exit 1
fi
