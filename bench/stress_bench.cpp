// One frame of the stress battle (src/app/stress_scene.h), rendering excluded, at 1x, 4x and
// 16x of its load: the cost should grow linearly with the load.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/stress_scene.h"
#include "engine/prefs.h"
#include "engine/world.h"

namespace {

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
