// The world's scheduler of stepped routines. Game code does not use it directly; it starts
// and stops routines through `Component` (see routine.h for the timing contract).
//
// Data: one slot per run (owner, routine, wake condition) and the runs in start order. A
// finished or stopped slot goes back to a free list with a new generation, so old handles
// read as ended. Nothing here allocates once the slot arrays have grown to the peak
// number of concurrent runs.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/routine.h"
#include "engine/tracked.h"

namespace eng {

class Component;

struct FrameClock {
  uint64_t frame = 0;  // frames begun so far; the first frame of a run is 1
  double time = 0.0;   // game time at the start of the current frame, in seconds
};

class RoutineRunner {
 public:
  explicit RoutineRunner(const FrameClock& clock) : clock_(clock) {}
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Component& owner);

  // Frame step 5: resumes every run whose wait is over, in start order.
  void ResumeFrame();

  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const;

  // Stops every run without resuming anything (the world is going away).
  void Clear();

 private:
  struct Run {
    Routine routine;
    Ref<Component> owner;
    const Component* ownerRaw = nullptr;  // for StopAll on an owner being destroyed
    uint32_t generation = 1;
    bool active = false;
    bool waitedOn = false;  // another run awaits this one: its end must wake them
    uint64_t wakeFrame = 0;
    double wakeTime = 0.0;
  };
  struct Entry {
    uint32_t slot;
    uint32_t generation;
  };

  void Step(uint32_t slot);
  void Finish(uint32_t slot);
  void Unschedule(uint32_t slot);
  void WakeWaiters(RoutineHandle ended);
  bool Ready(const Run& run) const;

  const FrameClock& clock_;
  std::vector<Run> runs_{Run{}};  // slot 0 is never used: a null handle
  std::vector<uint32_t> free_;
  std::vector<Entry> order_;
  std::vector<RoutineHandle> scratch_;
};

}  // namespace eng
