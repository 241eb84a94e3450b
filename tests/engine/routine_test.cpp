// The timing contract of stepped routines (routine.h): when each step runs, relative to the
// frame in which its wait began, and what stopping, restarting and owner loss do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "alloc_counter.h"
#include "engine/log.h"
#include "engine/world.h"
#include "probe.h"

namespace eng {
namespace {

using probe::Journal;
using probe::Probe;

constexpr float kDt = 1.f / 60.f;

// "what@frame", the frame being the world's current one.
std::string At(std::string_view what) {
  return std::string(what) + "@" + std::to_string(World::Current()->frameCount());
}

// A world with one live owner. Entries are recorded into `steps`, which outlives the
// routines (they are freed with the world).
struct Rig {
  Journal steps;
  World world;
  Scene& scene = world.CreateScene("Main");
  Probe& owner = scene.CreateObject("Owner").AddComponent<Probe>();
  Probe& other = scene.CreateObject("Other").AddComponent<Probe>();

  Rig() { world.ActivateScene(scene); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(kDt);
  }
  RoutineHandle Start(Routine r) { return owner.StartRoutine(std::move(r)); }
};

// Records "label:i@frame" for each of `count` steps, a frame apart, then "label:end@frame".
Routine Steps(Journal* j, const char* label, int count) {
  for (int i = 0; i < count; ++i) {
    j->push_back(At(std::string(label) + ":" + std::to_string(i)));
    co_await NextFrame{};
  }
  j->push_back(At(std::string(label) + ":end"));
}

// The index of `entry` in `j`, or -1.
int IndexOf(const Journal& j, const std::string& entry) {
  auto it = std::find(j.begin(), j.end(), entry);
  return it == j.end() ? -1 : static_cast<int>(it - j.begin());
}

TEST(RoutineTiming, FirstStepRunsInsideTheStartCall) {
  Rig rig;
  rig.steps.push_back("before");
  const RoutineHandle h = rig.Start(Steps(&rig.steps, "A", 2));
  rig.steps.push_back("after");
  EXPECT_EQ(rig.steps, (Journal{"before", "A:0@0", "after"}));
  EXPECT_TRUE(h.Running());
  rig.Frames(3);
  EXPECT_EQ(rig.steps, (Journal{"before", "A:0@0", "after", "A:1@1", "A:end@2"}));
  EXPECT_TRUE(h.Ended());
}

// Wherever in frame N the wait begins (even before the routine pass of N), it ends in N+1.
TEST(RoutineTiming, NextFrameResumesInTheFollowingFrameWhereverItBegan) {
  enum class From { BetweenFrames, FirstFrameHook, PhysicsStep, FrameHook, OtherRoutine };
  struct Case {
    const char* name;
    From from;
    uint64_t begin;  // the frame in which the routine starts and begins its wait
  };
  const Case kCases[] = {{"between frames", From::BetweenFrames, 3},
                         {"OnFirstFrame", From::FirstFrameHook, 1},
                         {"OnPhysicsStep", From::PhysicsStep, 3},
                         {"OnFrame", From::FrameHook, 3},
                         {"another routine's step", From::OtherRoutine, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    bool started = false;
    const auto start = [&] {
      if (started) return;
      started = true;
      rig.Start(Steps(&rig.steps, "A", 2));
    };
    rig.owner.action = [&](std::string_view hook) {
      if (rig.world.frameCount() != c.begin) return;
      if ((hook == "OnFirstFrame" && c.from == From::FirstFrameHook) ||
          (hook == "OnPhysicsStep" && c.from == From::PhysicsStep) ||
          (hook == "OnFrame" && c.from == From::FrameHook)) {
        start();
      }
    };
    if (c.from == From::OtherRoutine) {
      rig.other.StartRoutine([](Rig* r, uint64_t begin) -> Routine {
        while (r->world.frameCount() < begin) co_await NextFrame{};
        r->Start(Steps(&r->steps, "A", 2));
      }(&rig, c.begin));
    }
    for (uint64_t f = 1; f <= 6; ++f) {
      rig.world.Frame(kDt);
      if (f == c.begin && c.from == From::BetweenFrames) start();
    }
    const auto entry = [](const char* what, uint64_t frame) {
      return std::string(what) + "@" + std::to_string(frame);
    };
    EXPECT_EQ(rig.steps, (Journal{entry("A:0", c.begin), entry("A:1", c.begin + 1),
                                  entry("A:end", c.begin + 2)}));
  }
}

Routine WaitThenMark(Journal* j, float seconds) {
  j->push_back(At("wait"));
  co_await WaitSeconds{seconds};
  j->push_back(At("woke"));
}

// The wait counts from the end of the frame in which it began: at 60 Hz one second begun
// before frame 1 (or in frame 10) ends in frame 60 (or 70), never earlier.
TEST(RoutineTiming, WaitSecondsResumesInTheFirstFrameThatCompletesTheTime) {
  struct Case {
    float seconds;
    int beginFrame;  // 0: before the first frame, else inside the owner's OnFrame of it
    int resumeFrame;
  };
  const Case kCases[] = {{1.f, 0, 60},     {1.f, 10, 70},    {0.5f, 0, 30}, {0.02f, 0, 2},
                         {1.f / 60, 0, 1}, {1.f / 60, 5, 6}, {0.f, 5, 6},   {-1.f, 5, 6}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s from frame " << c.beginFrame);
    Rig rig;
    rig.owner.action = [&](std::string_view hook) {
      if (hook == "OnFrame" && rig.world.frameCount() == static_cast<uint64_t>(c.beginFrame)) {
        rig.Start(WaitThenMark(&rig.steps, c.seconds));
      }
    };
    if (c.beginFrame == 0) rig.Start(WaitThenMark(&rig.steps, c.seconds));
    rig.Frames(c.resumeFrame + 5);
    EXPECT_EQ(rig.steps, (Journal{"wait@" + std::to_string(c.beginFrame),
                                  "woke@" + std::to_string(c.resumeFrame)}));
  }
}

Routine AwaitHandle(Journal* j, const RoutineHandle* target, bool waitAFrameFirst) {
  if (waitAFrameFirst) co_await NextFrame{};
  j->push_back(At("W:wait"));
  co_await *target;
  j->push_back(At("W:resumed"));
}

// The waiter goes on in the very step in which the target ends, whether it comes before or
// after the target in start order.
TEST(RoutineTiming, AwaitingAHandleResumesInTheStepInWhichThatRoutineEnds) {
  for (const bool waiterFirst : {false, true}) {
    SCOPED_TRACE(waiterFirst ? "waiter started first" : "target started first");
    Rig rig;
    RoutineHandle target;
    if (waiterFirst) rig.other.StartRoutine(AwaitHandle(&rig.steps, &target, true));
    target = rig.Start(Steps(&rig.steps, "T", 3));
    if (!waiterFirst) rig.other.StartRoutine(AwaitHandle(&rig.steps, &target, false));
    rig.Frames(5);
    const int end = IndexOf(rig.steps, "T:end@3");
    ASSERT_GE(end, 0);
    ASSERT_LT(end + 1, static_cast<int>(rig.steps.size()));
    EXPECT_EQ(rig.steps[end + 1], "W:resumed@3");
  }
}

TEST(RoutineTiming, AwaitingAnEndedOrNullHandleGoesOnAtOnce) {
  Rig rig;
  const RoutineHandle ended = rig.Start(Steps(&rig.steps, "T", 0));  // ends inside Start
  ASSERT_TRUE(ended.Ended());
  const RoutineHandle never;
  for (const RoutineHandle* target : {&ended, &never}) {
    rig.steps.clear();
    rig.other.StartRoutine(AwaitHandle(&rig.steps, target, false));
    EXPECT_EQ(rig.steps, (Journal{"W:wait@0", "W:resumed@0"}));
  }
}

TEST(RoutineTiming, StopByHandleAndStopAllAffectOnlyTheirRuns) {
  Rig rig;
  const RoutineHandle a = rig.Start(Steps(&rig.steps, "A", 9));
  const RoutineHandle b = rig.Start(Steps(&rig.steps, "B", 9));
  const RoutineHandle c = rig.other.StartRoutine(Steps(&rig.steps, "C", 9));
  rig.owner.StopRoutine(a);
  rig.owner.StopRoutine(a);  // twice is harmless
  rig.steps.clear();
  rig.Frames(1);
  EXPECT_EQ(rig.steps, (Journal{"B:1@1", "C:1@1"}));
  EXPECT_TRUE(a.Ended());

  rig.owner.StopAllRoutines();
  rig.steps.clear();
  rig.Frames(1);
  EXPECT_EQ(rig.steps, (Journal{"C:2@2"}));
  EXPECT_TRUE(b.Ended());
  EXPECT_TRUE(c.Running());
}

TEST(RoutineTiming, AStoppedRoutineStartedAgainContinuesWhereItStoppedInsideTheStart) {
  Rig rig;
  Routine r = Steps(&rig.steps, "A", 4);
  const RoutineHandle first = rig.Start(r);
  rig.Frames(1);
  rig.owner.StopRoutine(first);
  rig.Frames(3);
  rig.steps.push_back("restart");
  const RoutineHandle second = rig.Start(r);
  rig.steps.push_back("started");
  EXPECT_EQ(rig.steps, (Journal{"A:0@0", "A:1@1", "restart", "A:2@4", "started"}));
  EXPECT_TRUE(first.Ended());
  EXPECT_TRUE(second.Running());
  EXPECT_FALSE(first == second);

  rig.Frames(3);
  EXPECT_TRUE(r.Done());
  rig.steps.clear();
  EXPECT_TRUE(rig.Start(r).Ended()) << "a finished routine does not run again";
  EXPECT_TRUE(rig.steps.empty());
}

TEST(RoutineTiming, StartingOnAnOwnerThatCannotRunThemWarnsAndReturnsAnEndedHandle) {
  struct Case {
    const char* name;
    Probe& (*owner)(Rig&);
  };
  const Case kCases[] = {
      {"inactive object",
       [](Rig& r) -> Probe& {
         r.owner.sceneObject().SetActive(false);
         return r.owner;
       }},
      {"inactive parent",
       [](Rig& r) -> Probe& {
         SceneObject& child = r.world.CreateObject("Child", &r.owner.sceneObject());
         Probe& p = child.AddComponent<Probe>();
         r.owner.sceneObject().SetActive(false);
         return p;
       }},
      {"destroyed owner",
       [](Rig& r) -> Probe& {
         r.world.Destroy(r.owner.sceneObject());
         return r.owner;
       }},
      {"template (never live) owner",
       [](Rig& r) -> Probe& {
         return r.world.CreateTemplateScene("Templates").CreateObject("T").AddComponent<Probe>();
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Probe& owner = c.owner(rig);
    const size_t frames = GetRoutinePoolStats().liveFrames;
    ScopedLogCapture capture;
    const RoutineHandle h = owner.StartRoutine(Steps(&rig.steps, "A", 3));
    EXPECT_TRUE(h.Ended());
    EXPECT_EQ(capture.sink().CountAt(LogLevel::Warning), 1);
    EXPECT_EQ(GetRoutinePoolStats().liveFrames, frames) << "the frame is freed at once";
    rig.Frames(3);
    EXPECT_TRUE(rig.steps.empty());
  }
}

TEST(RoutineTiming, ADestroyedOwnersRoutineNeverResumesAndItsFrameIsFreed) {
  Rig rig;
  const size_t frames = GetRoutinePoolStats().liveFrames;
  const RoutineHandle h = rig.other.StartRoutine(Steps(&rig.steps, "A", 100));
  EXPECT_EQ(GetRoutinePoolStats().liveFrames, frames + 1);
  rig.world.Destroy(rig.other);
  rig.Frames(4);
  // Destruction waits for the end of the frame, so the routine pass of that frame still ran.
  EXPECT_EQ(rig.steps, (Journal{"A:0@0", "A:1@1"}));
  EXPECT_TRUE(h.Ended());
  EXPECT_EQ(GetRoutinePoolStats().liveFrames, frames);
}

// A routine that stops itself (or all of its owner's runs) goes on to its next wait, then
// never resumes; nothing of its frame is touched after it is gone.
Routine StopFromInside(Journal* j, Rig* rig, const RoutineHandle* self, int how) {
  j->push_back(At("S:0"));
  co_await NextFrame{};
  j->push_back(At("S:stop"));
  switch (how) {
    case 0:
      rig->owner.StopRoutine(*self);
      break;
    case 1:
      rig->owner.StopAllRoutines();
      break;
    case 2:
      rig->owner.sceneObject().SetActive(false);
      break;
  }
  j->push_back(At("S:rest of the step"));
  co_await NextFrame{};
  j->push_back(At("S:never"));
}

TEST(RoutineTiming, ARoutineStoppingItselfFromItsOwnStepIsSafe) {
  struct Case {
    const char* name;
    int how;
    bool stopsSibling;
  };
  const Case kCases[] = {{"own handle", 0, false},
                         {"owner's StopAllRoutines", 1, true},
                         {"owner's object deactivated", 2, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const size_t frames = GetRoutinePoolStats().liveFrames;
    RoutineHandle self;
    self = rig.Start(StopFromInside(&rig.steps, &rig, &self, c.how));
    const RoutineHandle sibling = rig.Start(Steps(&rig.steps, "B", 5));
    rig.Frames(3);
    Journal expected{"S:0@0", "B:0@0", "S:stop@1", "S:rest of the step@1"};
    if (!c.stopsSibling) expected.insert(expected.end(), {"B:1@1", "B:2@2", "B:3@3"});
    EXPECT_EQ(rig.steps, expected);
    EXPECT_TRUE(self.Ended());
    EXPECT_EQ(sibling.Ended(), c.stopsSibling);
    EXPECT_EQ(GetRoutinePoolStats().liveFrames, frames + (c.stopsSibling ? 0 : 1))
        << "the stopped frame is freed after its step";
  }
}

Routine StartsItselfAgain(Journal* j, Rig* rig, const Routine* self) {
  for (int i = 0; i < 3; ++i) {
    j->push_back(At("R:" + std::to_string(i)));
    if (i == 1) j->push_back(rig->Start(*self).Ended() ? "refused" : "restarted");
    co_await NextFrame{};
  }
}

// The step sequence is running right there: it cannot also be resumed from the start call.
TEST(RoutineTiming, StartingARoutineFromInsideItsOwnStepIsRefusedAndTheRunGoesOn) {
  Rig rig;
  Routine r;
  r = StartsItselfAgain(&rig.steps, &rig, &r);
  ScopedLogCapture capture;
  const RoutineHandle h = rig.Start(r);
  rig.Frames(4);
  EXPECT_EQ(rig.steps, (Journal{"R:0@0", "R:1@1", "refused", "R:2@2"}));
  EXPECT_EQ(capture.sink().CountAt(LogLevel::Error), 1);
  EXPECT_TRUE(h.Ended());
  EXPECT_TRUE(r.Done());
}

// A stopped routine counts as ended: its waiters resume at once, inside the call that
// stopped it, just as they do in the step in which a routine runs to its end.
TEST(RoutineTiming, WaitersOfAStoppedRoutineResumeInsideTheStoppingCall) {
  struct Case {
    const char* name;
    void (*stop)(Rig&, RoutineHandle target);
  };
  const Case kCases[] = {
      {"stopped by handle", [](Rig& r, RoutineHandle t) { r.owner.StopRoutine(t); }},
      {"owner's StopAllRoutines", [](Rig& r, RoutineHandle) { r.owner.StopAllRoutines(); }},
      {"owner deactivated", [](Rig& r, RoutineHandle) { r.owner.sceneObject().SetActive(false); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const RoutineHandle target = rig.Start(Steps(&rig.steps, "T", 10));
    rig.other.StartRoutine(AwaitHandle(&rig.steps, &target, false));
    rig.Frames(2);
    rig.steps.clear();
    rig.steps.push_back("stop");
    c.stop(rig, target);
    rig.steps.push_back("stopped");
    EXPECT_EQ(rig.steps, (Journal{"stop", "W:resumed@2", "stopped"}));
  }
}

Routine CountFrames(int* count) {
  for (;;) {
    ++*count;
    co_await NextFrame{};
  }
}

Routine OneFrameLong(int* count) {
  ++*count;
  co_await NextFrame{};
  ++*count;
}

TEST(RoutineTiming, ResumingAndRestartingRoutinesDoNotAllocateOnceWarm) {
  Rig rig;
  int resumed = 0;
  rig.Start(CountFrames(&resumed));
  rig.Frames(10);
  {
    const test::AllocationScope heap;
    rig.Frames(100);
    EXPECT_EQ(heap.Count(), 0);
  }
  EXPECT_EQ(resumed, 111);

  // A short routine started every frame: its frame comes back from the pool.
  int steps = 0;
  rig.other.action = [&](std::string_view hook) {
    if (hook == "OnFrame") rig.other.StartRoutine(OneFrameLong(&steps));
  };
  rig.Frames(10);
  const RoutinePoolStats warm = GetRoutinePoolStats();
  {
    const test::AllocationScope heap;
    rig.Frames(100);
    EXPECT_EQ(heap.Count(), 0);
  }
  const RoutinePoolStats after = GetRoutinePoolStats();
  EXPECT_EQ(steps, 2 * 110 - 1);
  EXPECT_EQ(after.liveFrames, warm.liveFrames);
  EXPECT_EQ(after.liveFrames + after.pooledFrames, warm.liveFrames + warm.pooledFrames)
      << "no frame came from the system allocator";
}

}  // namespace
}  // namespace eng
