// Stepped routines: C++20 coroutines that the world resumes once per frame.
//
// A `Routine` is the step sequence itself: a coroutine frame with its own position. It is
// a shared handle; copies refer to the same frame. A routine runs only once it is started
// on an owner component (`Component::StartRoutine`), which returns a `RoutineHandle`.
//
//   eng::Routine Blink(Lamp* lamp) {
//     for (;;) { lamp->Toggle(); co_await eng::WaitSeconds{0.5f}; }
//   }
//   handle = lamp->StartRoutine(Blink(lamp));
//
// Timing contract (tested in tests/engine/routine_test.cpp):
// - The first step runs inside the start call.
// - `co_await NextFrame{}` begun in frame N resumes in frame N+1 (never N), in the
//   routine pass after the per-frame component hooks.
// - `co_await WaitSeconds{t}` counts from the end of the current frame and resumes in the
//   first later frame in which t seconds of game time have passed; t <= 0 is the next frame.
// - `co_await handle` waits for another started routine: the waiter resumes in the same
//   step in which that one ends; a handle that has already ended (or never ran) goes on at
//   once.
// - `co_await op` waits for an `AsyncOperation` (scene loads): it resumes in the routine
//   pass of the first frame that sees the operation done.
// - Stopping (by handle, all of an owner) unschedules the routine; its frame stays where it
//   was. Starting the same `Routine` again resumes it from there, inside the start call.
//   A stopped run counts as ended: routines waiting on it resume inside the stopping call.
//   A routine that stops itself (or its owner's routines) runs on to its next wait, then
//   never resumes. Starting a routine again from inside its own step is refused (error).
// - Routines of an owner stop for good when the owner is destroyed (at the end of the frame
//   of the Destroy call) or its object is deactivated. A routine cannot start on an owner
//   that is inactive, destroyed or part of a template: a warning is logged and the
//   returned handle has already ended.
// - Routine frames come from a pool, so starting routines in a steady state does not touch
//   the heap once the pool has warmed up.
//
// Coroutine lambdas must not capture: the lambda object dies before the routine does.
// Pass what the routine needs as parameters (they are copied into the frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

#include "engine/coro.h"

namespace eng {

class Component;
class RoutineRunner;

// Identifies one run of a routine on an owner. Reads as ended once the run finished,
// was stopped, or never started. Copying is free.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool Running() const;
  bool Ended() const { return !Running(); }
  explicit operator bool() const { return index_ != 0; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

 private:
  friend class RoutineRunner;
  RoutineHandle(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// Awaiting a handle waits until that run has ended.
struct RoutineAwaiter {
  RoutineHandle target;
  bool await_ready() const { return target.Ended(); }
  template <class P>
  void await_suspend(coro::coroutine_handle<P> h) const {
    h.promise().WaitFor(target);
  }
  void await_resume() const {}
};

// Something a routine can wait for that completes on its own (a scene load, ...).
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const = 0;
};

struct NextFrame {};
struct WaitSeconds {
  float seconds;
};

class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  enum class WaitKind : uint8_t { None, NextFrame, Seconds, Routine, Operation };

  struct promise_type {
    uint32_t shares = 0;
    WaitKind wait = WaitKind::None;
    float seconds = 0.f;
    RoutineHandle target;
    const AsyncOperation* operation = nullptr;
    uint32_t runIndex = 0;  // the runner slot that currently schedules this frame, or 0
    bool stepping = false;  // between resume and suspension: the frame must not be resumed

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    void WaitFor(RoutineHandle h) {
      wait = WaitKind::Routine;
      target = h;
    }

    struct WaitAwaiter {
      bool ready;
      bool await_ready() const { return ready; }
      void await_suspend(Handle) const {}
      void await_resume() const {}
    };
    WaitAwaiter await_transform(NextFrame) {
      wait = WaitKind::NextFrame;
      return {false};
    }
    WaitAwaiter await_transform(WaitSeconds w) {
      wait = WaitKind::Seconds;
      seconds = w.seconds;
      return {false};
    }
    WaitAwaiter await_transform(const AsyncOperation& op) {
      if (op.IsDone()) return {true};
      wait = WaitKind::Operation;
      operation = &op;
      return {false};
    }
    RoutineAwaiter await_transform(RoutineHandle h) { return RoutineAwaiter{h}; }

    // Frames come from the routine pool (routine.cpp).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
  };

  Routine() = default;
  Routine(const Routine& other) : h_(other.h_) { Retain(); }
  Routine(Routine&& other) noexcept : h_(other.h_) { other.h_ = {}; }
  Routine& operator=(Routine other) noexcept {
    Handle t = h_;
    h_ = other.h_;
    other.h_ = t;
    return *this;
  }
  ~Routine() { Release(); }

  bool Valid() const { return static_cast<bool>(h_); }
  // The step sequence ran to its end.
  bool Done() const { return !h_ || h_.done(); }
  friend bool operator==(const Routine& a, const Routine& b) { return a.h_ == b.h_; }

 private:
  friend class RoutineRunner;
  explicit Routine(Handle h) : h_(h) { Retain(); }
  void Retain() {
    if (h_) ++h_.promise().shares;
  }
  void Release() {
    if (h_ && --h_.promise().shares == 0) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// Statistics of the routine frame pool, for tests and benchmarks.
struct RoutinePoolStats {
  size_t liveFrames;
  size_t pooledFrames;
};
RoutinePoolStats GetRoutinePoolStats();

}  // namespace eng
