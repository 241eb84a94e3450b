// Tweens: values and transforms driven from where they are to where they should be over a
// duration, shaped by an ease, advanced once per frame by the world (frame step 6).
//
// A tween is made by one call on the world's `TweenSystem` and plays by itself; the call
// returns a `TweenHandle` that can kill it or ask whether it still runs:
//
//   tweens.Float([f] { return f->Speed(); }, [f](float v) { f->SetSpeed(v); }, 0.f, 2.f);
//   tweens.Jump(root, landing, 5.f, 1, 0.7f, Space::World,
//               {.ease = Ease::Linear, .onDone = Delegate<void()>::Bind<&Enemy::Land>(this)});
//
// Timing contract (tests/engine/tween_test.cpp):
// - Nothing is read or written inside the making call. A tween reads its start value (the
//   getter, the transform's current placement) at its first advance, the first `Advance`
//   after the call. Tweens made during an `Advance` (in a callback) first advance in the
//   next one.
// - Each advance adds the frame time and writes start + (end - start) * e(p), p being the
//   elapsed time over the duration held to [0, 1] and e the ease. The advance that reaches
//   the end writes the value for p = 1 (the end value with every named ease) and the tween
//   is over.
// - A duration of 0 (or less) writes the end value itself at the first advance, whatever
//   the ease or curve, and is over.
// - Tweens advance in the order they were made. Tweens overlapping on the same value all
//   write, so each frame the value of the most recently made one stands.
// - Completion callbacks run inside `Advance`, right after the tween's final write. A killed
//   tween never calls its callback, and neither does one whose target was destroyed.
// - Loops restart: each new loop starts again from the start value read at the first
//   advance (it is not read again). `loops` counts whole runs; -1 loops without end. Time
//   left over past a loop's end carries into the next loop, and past the last one into the
//   next entry of a sequence. A loop of zero length runs once per advance.
// - A tween of a transform stops silently, without its callback, at the first advance after
//   the transform's scene object is gone; so does any tween whose `owner` is gone. An
//   inactive object is still tweened. Tweens are not tied to routines or to components
//   unless given an owner.
// - Killing only marks the tween: its slot is recycled at the end of the next advance, and
//   the handle reads as not running at once.
//
// Sequences run entries one after another: tweens, waits and calls. A tween put in a
// sequence belongs to it from then on: it reads its start value when the sequence reaches
// it, it is killed with the sequence, and killing it (or losing its target) stops the whole
// sequence without callbacks. A sequence that restarts a loop first puts every entry that
// has played back to its start value, last entry first, so the loop starts from the same
// placement as the first one.
//
// Storage: tween records live in fixed blocks of slots with generations and are recycled
// through a free list, and callables are inline delegates (delegate.h). Once the slots have
// grown to the peak number of tweens alive at once, making and advancing tweens does not
// touch the heap (a curve ease copies its keys into the slot, reusing the slot's storage).
//
// Main thread only. The world owns one system; tests may make their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/curve.h"
#include "engine/delegate.h"
#include "engine/math.h"
#include "engine/tracked.h"

namespace eng {

class SceneObject;
class Transform;
class TweenSystem;

// Named eases, the shape of progress over normalised time. Scene files store the value as
// an integer: append new eases at the end only.
enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  OutBack,
  OutBounce,
  OutElastic,
};

// Progress for normalised time p: exactly 0 at p <= 0 and exactly 1 at p >= 1 for every
// ease, so a tween lands on its end value; OutBack and OutElastic overshoot in between.
float EaseValue(Ease ease, float p);

// Which placement a transform tween drives: the parent-relative one or the world one.
enum class Space : uint8_t { Local, World };

// Per-tween settings; the defaults are what a plain call gets.
struct TweenOptions {
  Ease ease = Ease::OutQuad;
  // A designer curve read over its own time span (p = 1 falls on its last key) replaces the
  // ease. Its keys are copied at the call; a curve without keys is ignored.
  const AnimationCurve* curve = nullptr;
  float delay = 0.f;  // seconds before the first advance counts; the start value waits too
  int loops = 1;      // whole runs; -1 runs without end (restarting each time)
  Delegate<void()> onDone = {};
  // The tween stops silently once this scene object or component is gone: bind tweens whose
  // getter or setter reach into a component to that component.
  Ref<Tracked> owner = {};
};

// Identifies one tween or sequence. Reads as not running once it completed, was killed or
// lost its target; a recycled slot carries a new generation, so old handles stay ended.
// Valid while its system lives (the world's lifetime); copying is free.
class TweenHandle {
 public:
  TweenHandle() = default;
  bool Running() const;
  explicit operator bool() const { return index_ != 0; }  // was ever made
  friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

 private:
  friend class TweenSystem;
  TweenHandle(TweenSystem* system, uint32_t index, uint32_t generation)
      : system_(system), index_(index), generation_(generation) {}
  TweenSystem* system_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

class TweenSystem {
 public:
  TweenSystem();
  ~TweenSystem();
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  // Frame step 6: advances every running tween by dt seconds of scaled game time, in the
  // order they were made, then recycles the slots of tweens that ended.
  void Advance(float dt);

  // ---- Tweens -------------------------------------------------------------------------
  // A value reached through a getter (read once, at the first advance) and a setter
  // (written every advance). Without a setter nothing is made and the handle is empty.
  TweenHandle Float(Delegate<float()> get, Delegate<void(float)> set, float end, float duration,
                    const TweenOptions& options = {});
  // Position, straight to `end`.
  TweenHandle Move(Transform& target, Vec3 end, float duration, Space space = Space::World,
                   const TweenOptions& options = {});
  // Rotation to `end` along the shortest arc (a turn of more than 180 degrees goes the
  // other way round).
  TweenHandle RotateTo(Transform& target, Quat end, float duration, Space space = Space::World,
                       const TweenOptions& options = {});
  // Rotation by Euler degrees (math.h order) on top of whatever else turns the transform:
  // each advance applies only the change since the last one, so several of these on the
  // same transform add up, and amounts past 360 degrees turn that far. Local turns about
  // the transform's own axes, World about the world axes. It ends rotated by exactly the
  // amount relative to where the other writers leave it.
  TweenHandle RotateBy(Transform& target, Vec3 degrees, float duration, Space space = Space::Local,
                       const TweenOptions& options = {});
  // Turns the whole rotation (world) towards facing `point` from the transform's position,
  // both taken at the first advance, with world up and no axis held fixed.
  TweenHandle LookAt(Transform& target, Vec3 point, float duration,
                     const TweenOptions& options = {});
  // Turns towards facing `lookTarget`, re-aimed every advance at the current positions of
  // both, so the turn ends facing a target that moved. If `lookTarget` goes away the turn
  // carries on towards where it was last seen.
  TweenHandle LookAt(Transform& target, const Transform& lookTarget, float duration,
                     const TweenOptions& options = {});
  // Local scale, straight to `end`.
  TweenHandle Scale(Transform& target, Vec3 end, float duration, const TweenOptions& options = {});
  // Local scale kicked by `amount` and swinging back: start + amount * sin(2 pi n e) *
  // (1 - e) with n = oscillations, so it ends on the start scale exactly.
  TweenHandle KickScale(Transform& target, Vec3 amount, float duration, int oscillations = 3,
                        const TweenOptions& options = {});
  // Position moved to `end` (eased) while hopping `jumps` times, each an arc that rises
  // `height` above the straight line and comes back down (a parabola in time, along the
  // world up in World space, the parent's up in Local). It lands on `end` exactly.
  TweenHandle Jump(Transform& target, Vec3 end, float height, int jumps, float duration,
                   Space space = Space::World, const TweenOptions& options = {});

  // ---- Sequences ----------------------------------------------------------------------
  // An empty sequence; it plays by itself from the next advance. `options.ease` and
  // `options.curve` are not used (each entry has its own ease).
  TweenHandle Sequence(const TweenOptions& options = {});
  // Appends a tween (or another sequence) that has not advanced yet and is not in a
  // sequence, to a sequence that has not advanced yet. Returns false (and changes nothing)
  // otherwise.
  bool Then(TweenHandle sequence, TweenHandle tween);
  // Appends a pause.
  bool ThenWait(TweenHandle sequence, float seconds);
  // Appends a call, made when the sequence reaches it (again on every loop).
  bool ThenCall(TweenHandle sequence, Delegate<void()> call);

  // ---- Control ------------------------------------------------------------------------
  // Stops a tween or sequence without its callback (a tween in a sequence: the sequence).
  // Ended or empty handles are ignored.
  void Kill(TweenHandle handle);
  // Kills every tween whose target transform belongs to `target`, or whose owner is
  // `target`, with the sequences that hold them. Returns how many tweens and sequences (not
  // counting those inside a killed sequence) it stopped.
  int KillTarget(const Tracked& target);
  void KillAll();

  bool IsRunning(TweenHandle handle) const;
  // Running tweens and sequences outside sequences.
  size_t RunningCount() const;

 private:
  struct Record;
  struct Block;
  enum class Kind : uint8_t;

  Record& At(uint32_t index) const;
  Record* Resolve(TweenHandle handle) const;
  uint32_t Create(Kind kind, float duration, const TweenOptions& options, Transform* target,
                  bool topLevel);
  TweenHandle Make(Kind kind, float duration, const TweenOptions& options, Transform* target);
  Record* OpenSequence(TweenHandle sequence) const;
  void Link(uint32_t sequence, uint32_t entry);
  uint32_t Root(uint32_t index) const;
  bool Alive(const Record& r) const;
  void MarkDead(Record& r);
  float Play(uint32_t index, float dt);
  float PlayTween(Record& r, float dt);
  float PlaySequence(Record& s, float dt);
  void Begin(Record& r);
  void Apply(Record& r, float p, bool exactEnd);
  void Rewind(Record& r);
  void Release(uint32_t index);

  std::vector<std::unique_ptr<Block>> blocks_;
  // Recycled slot indices, apart for slots holding curve key storage. The capacity of each
  // covers every slot, so releasing never allocates.
  std::vector<uint32_t> free_;
  std::vector<uint32_t> curveFree_;
  std::vector<uint32_t> order_;  // top-level tweens in the order they were made
  bool advancing_ = false;
};

}  // namespace eng
