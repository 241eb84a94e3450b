// The stress battle allocates nothing frame after frame once it has warmed up: pimples pop
// (through pick ray casts, each a sound on the mixer), enemies die into death effects with
// coin rings and come back as copies from the pool, coins are spawned
// and arrive at the counter (which counts them into the saved total and writes the saved
// document at each save window), tweens and routines start and end, and the rig rides on.
//
// One kind of frame is counted apart: the one in which the preference store hands its
// values to storage (a copy of them, on its own schedule, about once a second). That is a
// disk write in the shipped game and may allocate; every other frame, the saved document's
// own writes included, must not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "alloc_counter.h"
#include "app/stress_scene.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/world.h"

namespace {

constexpr float kFrameTime = 1.f / 60.f;

// Counts the battle's log lines (its attacks log every frame) without keeping them: the
// shipped sink writes them out and keeps nothing either.
class CountingSink final : public eng::LogSink {
 public:
  void Write(eng::LogLevel, std::string_view, const eng::LogContext&) override { ++lines; }
  long lines = 0;
};

// The battle's load: 1x, and 16x, where pools and buffers must have grown to the larger peak.
// At 16x the run takes minutes under the sanitizers; its ctest entry has a longer timeout
// (tests/perf/timeouts.cmake).
class SteadyFrames : public ::testing::TestWithParam<int> {
 protected:
  SteadyFrames() {
    eng::log::RemoveSink(eng::log::DefaultSink());
    eng::log::AddSink(&sink);
  }
  ~SteadyFrames() override {
    world.reset();
    eng::log::RemoveSink(&sink);
    eng::log::AddSink(eng::log::DefaultSink());
  }
  CountingSink sink;
  eng::MemoryPreferenceStore prefs;
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>(eng::Services{.prefs = &prefs});
};

TEST_P(SteadyFrames, StressBattleFramesAllocateNothing) {
  const int scale = GetParam();
  StressScene stress;
  ASSERT_TRUE(stress.Build(*world, {.scale = scale, .popEveryFrames = 2, .respawnEnemies = true}));
  // Warm-up: long enough for the first deaths, their rings, enemies coming back from the pool
  // and every pool and spare-buffer shelf reaching the battle's peak.
  for (int f = 0; f < 480; ++f) stress.Step(kFrameTime);
  const int popsBefore = stress.Pops();
  const int deathsBefore = stress.Deaths();
  const int persistsBefore = prefs.PersistCount();
  const uint64_t soundsBefore = world->audio().voiceStarts();

  int framesWithAllocations = 0;
  int persistFrames = 0;
  long worst = 0;
  long total = 0;
  for (int f = 0; f < 600; ++f) {
    const int persists = prefs.PersistCount();
    const test::AllocationScope heap;
    stress.Step(kFrameTime);
    const long n = heap.Count();
    if (prefs.PersistCount() != persists) {
      ++persistFrames;
      continue;
    }
    total += n;
    worst = std::max(worst, n);
    if (n > 0) ++framesWithAllocations;
  }
  EXPECT_EQ(total, 0) << framesWithAllocations << " frames allocated, at most " << worst
                      << " times in one frame";
  // The coins did reach the saved total, and storage was written only now and then.
  EXPECT_GT(prefs.PersistCount(), persistsBefore);
  EXPECT_LE(persistFrames, 20);
  // What the frames did: the picks and deaths grow with the load.
  EXPECT_GE(stress.Pops() - popsBefore, 250 * scale);
  EXPECT_GE(stress.Deaths() - deathsBefore, 8 * scale);
  EXPECT_GE(stress.CoinsInFlight(), 450 * scale);
  // The pops were heard: the mixer's voices started and mixed inside the counted frames.
  EXPECT_GE(world->audio().voiceStarts() - soundsBefore, 250u * static_cast<unsigned>(scale));
}

INSTANTIATE_TEST_SUITE_P(Load, SteadyFrames, ::testing::Values(1, 16),
                         [](const ::testing::TestParamInfo<int>& load) {
                           return "x" + std::to_string(load.param);
                         });

}  // namespace
