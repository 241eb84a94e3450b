// One frame of the stress battle (src/app/stress_scene.h), rendering excluded, at 1x, 4x and
// 16x of its load: the cost should grow linearly with the load.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/stress_scene.h"
#include "engine/prefs.h"
#include "engine/world.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BR_CALLGRIND 1
#endif

namespace {

// Under callgrind (scripts/bench_work.sh) this many frames are counted: instructions and
// simulated cache misses, which the machine's load does not move.
constexpr int kCountedFrames = 60;

void StressFrame(benchmark::State& state) {
  eng::MemoryPreferenceStore prefs;
  auto world = std::make_unique<eng::World>(eng::Services{.prefs = &prefs});
  StressScene stress;
  if (!stress.Build(*world, {.scale = static_cast<int>(state.range(0))})) {
    state.SkipWithError("the stress scene did not build");
    return;
  }
  // Past the first deaths and into the steady state before timing.
  for (int i = 0; i < 120; ++i) stress.Step(1.f / 60.f);
#ifdef BR_CALLGRIND
  // Once per process: the library calls this function again to size its timing loop.
  static bool counted = false;
  if (RUNNING_ON_VALGRIND && !counted) {
    counted = true;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < kCountedFrames; ++i) stress.Step(1.f / 60.f);
    CALLGRIND_STOP_INSTRUMENTATION;
  }
#endif
  const int pops = stress.Pops();
  const int deaths = stress.Deaths();
  for (auto _ : state) stress.Step(1.f / 60.f);
  const double frames = static_cast<double>(state.iterations());
  state.counters["pops/frame"] = (stress.Pops() - pops) / frames;
  state.counters["deaths/s"] = (stress.Deaths() - deaths) * 60.0 / frames;
  state.counters["enemies"] = stress.EnemiesAlive();
  state.counters["coins"] = stress.CoinsInFlight();
}
BENCHMARK(StressFrame)
    ->Name("Stress.Frame")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);

}  // namespace
