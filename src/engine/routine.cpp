#include "engine/routine.h"

#include <cstdlib>
#include <string>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/routine_runner.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace eng {

// ---- Frame pool ---------------------------------------------------------------------
// Routine frames are small and come and go in the steady state (fades, waits): recycle
// them by size class instead of going to the heap each time.
namespace {

constexpr size_t kGranule = 64;
constexpr size_t kClasses = 16;  // frames up to 1 KiB are pooled

struct FreeNode {
  FreeNode* next;
};

struct FramePool {
  FreeNode* heads[kClasses] = {};
  size_t live = 0;
  size_t pooled = 0;
  ~FramePool() {
    for (FreeNode*& head : heads) {
      while (head) {
        FreeNode* n = head->next;
        std::free(head);
        head = n;
      }
    }
  }
};

FramePool& pool() {
  static FramePool p;
  return p;
}

size_t ClassOf(size_t size) {
  return (size + kGranule - 1) / kGranule - 1;
}

}  // namespace

void* Routine::promise_type::operator new(size_t size) {
  FramePool& p = pool();
  ++p.live;
  const size_t c = ClassOf(size);
  if (c < kClasses) {
    if (FreeNode* n = p.heads[c]) {
      p.heads[c] = n->next;
      --p.pooled;
      return n;
    }
    return std::malloc((c + 1) * kGranule);
  }
  return std::malloc(size);
}

void Routine::promise_type::operator delete(void* ptr, size_t size) {
  FramePool& p = pool();
  --p.live;
  const size_t c = ClassOf(size);
  if (c < kClasses) {
    auto* n = static_cast<FreeNode*>(ptr);
    n->next = p.heads[c];
    p.heads[c] = n;
    ++p.pooled;
    return;
  }
  std::free(ptr);
}

RoutinePoolStats GetRoutinePoolStats() {
  return {pool().live, pool().pooled};
}

// ---- Handles ------------------------------------------------------------------------

bool RoutineHandle::Running() const {
  World* w = World::Current();
  return w && index_ != 0 && w->Routines().IsRunning(*this);
}

// ---- Runner -------------------------------------------------------------------------

RoutineRunner::~RoutineRunner() {
  Clear();
}

void RoutineRunner::Clear() {
  for (uint32_t i = 1; i < runs_.size(); ++i) {
    if (runs_[i].active) Unschedule(i);
  }
  order_.clear();
}

RoutineHandle RoutineRunner::Start(Component& owner, Routine routine) {
  // Template objects are dormant: nothing would ever stop a run started on one.
  const SceneObject& object = owner.sceneObject();
  if (!object.activeInHierarchy() || !object.live() || owner.destroyed()) {
    log::Warning("Routine not started: object '" + object.name() +
                     (owner.destroyed() ? "' is destroyed" : "' is not active in a live scene"),
                 {nullptr, &owner});
    return {};
  }
  if (!routine.Valid() || routine.Done()) return {};

  Routine::promise_type& promise = routine.h_.promise();
  if (promise.stepping) {
    log::Error("Routine not started: it is in the middle of its own step", {nullptr, &owner});
    return {};
  }
  if (promise.runIndex != 0) {
    // The same step sequence cannot run twice at once: the newer start takes it over.
    const uint32_t old = promise.runIndex;
    const bool waited = runs_[old].waitedOn;
    Unschedule(old);
    if (waited) WakeWaiters(RoutineHandle(old, runs_[old].generation - 1));
  }

  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<uint32_t>(runs_.size());
    runs_.push_back(Run{});
    // Every slot may come free at once: room for that now, not when they end in a battle.
    free_.reserve(runs_.capacity());
  }
  Run& run = runs_[slot];
  run.routine = std::move(routine);
  run.owner = &owner;
  run.ownerRaw = &owner;
  run.active = true;
  run.waitedOn = false;
  ++owner.runningRoutines_;
  run.routine.h_.promise().runIndex = slot;
  order_.push_back({slot, run.generation});
  const RoutineHandle handle(slot, run.generation);
  Step(slot);
  return handle;
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
  if (handle.index_ == 0 || handle.index_ >= runs_.size()) return false;
  const Run& run = runs_[handle.index_];
  return run.active && run.generation == handle.generation_;
}

size_t RoutineRunner::RunningCount() const {
  size_t n = 0;
  for (size_t i = 1; i < runs_.size(); ++i) n += runs_[i].active ? 1 : 0;
  return n;
}

void RoutineRunner::Step(uint32_t slot) {
  // Keep the frame alive for the whole step: the routine may stop itself, or drop the
  // last outside reference to its own step sequence.
  Routine keep = runs_[slot].routine;
  const uint32_t generation = runs_[slot].generation;
  Routine::promise_type& promise = keep.h_.promise();
  promise.wait = Routine::WaitKind::None;
  promise.stepping = true;
  keep.h_.resume();
  promise.stepping = false;

  Run& run = runs_[slot];  // re-read: starts made by the step may have grown the array
  if (!run.active || run.generation != generation) return;  // stopped during its step
  if (keep.h_.done()) {
    Finish(slot);
    return;
  }
  switch (promise.wait) {
    case Routine::WaitKind::NextFrame:
    case Routine::WaitKind::None:
      run.wakeFrame = clock_.frame + 1;
      break;
    case Routine::WaitKind::Seconds:
      run.wakeFrame = clock_.frame + 1;
      run.wakeTime = clock_.time + promise.seconds;
      break;
    case Routine::WaitKind::Routine:
      run.wakeFrame = 0;
      if (IsRunning(promise.target)) runs_[promise.target.index_].waitedOn = true;
      break;
    case Routine::WaitKind::Operation:
      run.wakeFrame = 0;
      break;
  }
}

bool RoutineRunner::Ready(const Run& run) const {
  const Routine::promise_type& p = run.routine.h_.promise();
  switch (p.wait) {
    case Routine::WaitKind::None:
    case Routine::WaitKind::NextFrame:
      return clock_.frame >= run.wakeFrame;
    case Routine::WaitKind::Seconds:
      // A small tolerance so that n fixed frames of 1/n s add up to one second.
      return clock_.frame >= run.wakeFrame && clock_.time + 1e-6 >= run.wakeTime;
    case Routine::WaitKind::Operation:
      return p.operation == nullptr || p.operation->IsDone();
    case Routine::WaitKind::Routine:
      return false;  // woken by the target's end
  }
  return false;
}

void RoutineRunner::ResumeFrame() {
  // Runs started during the pass are appended; they wait for a later frame anyway.
  for (size_t i = 0; i < order_.size(); ++i) {
    const Entry e = order_[i];
    const Run& run = runs_[e.slot];
    if (!run.active || run.generation != e.generation) continue;
    if (Ready(run)) Step(e.slot);
  }
  // Drop entries of ended runs, keeping the start order of the rest.
  size_t out = 0;
  for (size_t i = 0; i < order_.size(); ++i) {
    const Entry e = order_[i];
    const Run& run = runs_[e.slot];
    if (run.active && run.generation == e.generation) order_[out++] = e;
  }
  order_.resize(out);
}

void RoutineRunner::Unschedule(uint32_t slot) {
  Run& run = runs_[slot];
  if (!run.active) return;
  run.active = false;
  run.waitedOn = false;
  if (Component* owner = run.owner.get()) --owner->runningRoutines_;
  ++run.generation;
  if (run.routine.Valid()) run.routine.h_.promise().runIndex = 0;
  Routine drop = std::move(run.routine);  // may destroy the frame: after the bookkeeping
  run.routine = Routine();
  run.owner = nullptr;
  run.ownerRaw = nullptr;
  free_.push_back(slot);
}

void RoutineRunner::Finish(uint32_t slot) {
  const RoutineHandle ended(slot, runs_[slot].generation);
  const bool waited = runs_[slot].waitedOn;
  Unschedule(slot);
  if (waited) WakeWaiters(ended);
}

void RoutineRunner::WakeWaiters(RoutineHandle ended) {
  for (size_t i = 0; i < order_.size(); ++i) {
    const Entry e = order_[i];
    Run& run = runs_[e.slot];
    if (!run.active || run.generation != e.generation) continue;
    const Routine::promise_type& p = run.routine.h_.promise();
    if (p.wait == Routine::WaitKind::Routine && p.target == ended) Step(e.slot);
  }
}

void RoutineRunner::Stop(RoutineHandle handle) {
  if (!IsRunning(handle)) return;
  const bool waited = runs_[handle.index_].waitedOn;
  Unschedule(handle.index_);
  if (waited) WakeWaiters(handle);
}

void RoutineRunner::StopAll(const Component& owner) {
  // Unschedule every run of the owner first, so that a waiter that is itself one of them is
  // not woken half-way. The scratch list is shared by nested calls: each call uses and then
  // drops only its own tail.
  // Destroying a coin or a burst must not cost a walk over every routine of the battle.
  if (owner.runningRoutines_ == 0) return;
  const size_t begin = scratch_.size();
  for (uint32_t i = 1; i < runs_.size() && owner.runningRoutines_ > 0; ++i) {
    Run& run = runs_[i];
    if (!run.active || run.ownerRaw != &owner) continue;
    if (run.waitedOn) scratch_.push_back(RoutineHandle(i, run.generation));
    Unschedule(i);
  }
  for (size_t i = begin; i < scratch_.size(); ++i) WakeWaiters(scratch_[i]);
  scratch_.resize(begin);
}

}  // namespace eng
