/*
 * Animates floats and transforms with records drawn from reusable slots, alone or as entries of a
 * sequence. Create fills a slot, and Advance then walks order_, where Play waits out the delay,
 * Begin reads the start values and Apply writes the value for the current progress. Playing
 * returns the time left over after an ending, which lets a sequence pass it to its next entry.
 * Killing marks records Dead, and their slots are released in the sweep after the pass, so
 * callbacks may kill and create tweens while it runs.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene_object.h"
#include "engine/transform.h"

namespace eng {

namespace {

constexpr uint32_t kBlockSize = 64;
// Play results besides the time left over after an ending (always >= 0).
constexpr float kRunning = -1.f;
constexpr float kDied = -2.f;
constexpr float kPi = std::numbers::pi_v<float>;

// Done and Dead both mean ended, but Rewind can set a Done sequence entry running again, while
// Dead is final until the slot is released.
enum class State : uint8_t { Free, Running, Done, Dead };

// Like Slerp, but t may leave [0, 1] so overshooting eases overshoot rotations too; the ends
// are returned exactly so that a finished turn sits on its end rotation.
Quat SlerpUnclamped(Quat a, Quat b, float t) {
  if (t == 0.f) return a;
  if (t == 1.f) return b;
  float c = glm::dot(a, b);
  // A quaternion and its negation are the same rotation, so flipping one makes the turn take the
  // shorter way.
  if (c < 0.f) {
    b = -b;
    c = -c;
  }
  // Here theta is below about 0.032, and dividing by its sine would lose precision, so a
  // normalised straight blend stands in.
  if (c > 0.9995f) return glm::normalize(a * (1.f - t) + b * t);
  const float theta = std::acos(c);
  const float s = std::sin(theta);
  return glm::normalize(a * (std::sin((1.f - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

Quat FacingOr(Vec3 direction, Quat fallback) {
  return glm::dot(direction, direction) < 1e-12f ? fallback : LookRotation(direction, kVec3Up);
}

}  // namespace

float EaseValue(Ease ease, float p) {
  // Written as a negated comparison so that a NaN progress gives 0 as well.
  if (!(p > 0.f)) return 0.f;
  if (p >= 1.f) return 1.f;
  switch (ease) {
    case Ease::Linear:
      return p;
    case Ease::InQuad:
      return p * p;
    case Ease::OutQuad:
      return p * (2.f - p);
    case Ease::InOutQuad: {
      if (p < 0.5f) return 2.f * p * p;
      // The second half mirrors the first: p = 0.75 gives q = 0.5 and 0.875, as far below 1 as p =
      // 0.25 is above 0.
      const float q = 2.f - 2.f * p;
      return 1.f - q * q * 0.5f;
    }
    case Ease::InCubic:
      return p * p * p;
    case Ease::OutCubic: {
      const float q = 1.f - p;
      return 1.f - q * q * q;
    }
    case Ease::InOutCubic: {
      if (p < 0.5f) return 4.f * p * p * p;
      const float q = 2.f - 2.f * p;
      return 1.f - q * q * q * 0.5f;
    }
    case Ease::InSine:
      return 1.f - std::cos(p * kPi * 0.5f);
    case Ease::OutSine:
      return std::sin(p * kPi * 0.5f);
    case Ease::InOutSine:
      return 0.5f - 0.5f * std::cos(kPi * p);
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f;
      constexpr float c3 = c1 + 1.f;
      // q runs from -1 to 0. At the start the terms cancel to 0, at p = 0.5 the result is about
      // 1.088, and it then settles back to 1.
      const float q = p - 1.f;
      return 1.f + c3 * q * q * q + c1 * q * q;
    }
    case Ease::OutBounce: {
      // Four arcs of one parabola that meet at 1: the first reaches 1 at p = 1 / 2.75, the second
      // dips to 0.75 and climbs back to 1 at p = 2 / 2.75.
      constexpr float n = 7.5625f, d = 2.75f;
      if (p < 1.f / d) return n * p * p;
      if (p < 2.f / d) {
        const float q = p - 1.5f / d;
        return n * q * q + 0.75f;
      }
      if (p < 2.5f / d) {
        const float q = p - 2.25f / d;
        return n * q * q + 0.9375f;
      }
      const float q = p - 2.625f / d;
      return n * q * q + 0.984375f;
    }
    case Ease::OutElastic:
      // A sine that fades around 1: at p = 0.5 the envelope is 1/32 and the sine 0.5, which gives
      // about 1.016.
      return std::exp2(-10.f * p) * std::sin((10.f * p - 0.75f) * (2.f * kPi / 3.f)) + 1.f;
  }
  return p;
}

bool TweenHandle::Running() const {
  return system_ && system_->IsRunning(*this);
}

// ---- Records ---------------------------------------------------------------------------

enum class TweenSystem::Kind : uint8_t {
  Float,
  Move,
  RotateTo,
  RotateBy,
  LookAtPoint,
  LookAtTarget,
  Scale,
  Kick,
  Jump,
  Sequence,
  Wait,
  Call,
};

// The fields a frame's advance of a running move or scale reads come first, in one cache
// line of its own (a battle keeps thousands running); the rest follow in the next lines.
struct alignas(64) TweenSystem::Record {
  // Raised on release, with 0 skipped on wrapping, so a handle kept from an earlier use of the
  // slot stops resolving.
  uint32_t generation = 1;
  State state = State::Free;
  Kind kind = Kind::Wait;
  Ease ease = Ease::OutQuad;
  Space space = Space::World;
  bool useCurve : 1 = false;
  bool hasOwner : 1 = false;
  bool hasTarget : 1 = false;  // drives a transform
  bool advanced : 1 = false;   // Play has seen it: too late to put it in a sequence
  bool started : 1 = false;    // start values read
  // Zero can mean none here and in the links below because slots are numbered from 1.
  uint32_t parent = 0;         // its sequence, if it is an entry of one
  int loops = 1;               // -1: endless
  float duration = 0.f;
  float delayLeft = 0.f;
  float elapsed = 0.f;
  Ref<SceneObject> target;
  Vec3 vStart{0.f};
  Vec3 vEnd{0.f};
  // The next lines.
  int count = 1;  // jumps, oscillations
  int loopsDone = 0;
  float height = 0.f;
  Ref<Tracked> owner;
  float delay = 0.f;
  float passTime = 0.f;  // sequences: time spent in the current pass
  float fStart = 0.f, fEnd = 0.f;
  // The Euler turn a RotateBy has written so far; Apply needs it to work out the next step.
  Vec3 vApplied{0.f};
  Quat qStart = kQuatIdentity, qEnd = kQuatIdentity;
  // Sequence links: entries form a list under their sequence.
  uint32_t prev = 0, next = 0, first = 0, last = 0, current = 0;
  Ref<SceneObject> lookTarget;
  Delegate<float()> get;
  Delegate<void(float)> set;
  Delegate<void()> onDone;  // for a call entry: the call
  AnimationCurve curve;     // kept between uses so that its storage is reused
};

// Blocks are allocated separately and stay put when blocks_ grows. Play holds references to
// records while callbacks create tweens, and those references depend on this.
struct TweenSystem::Block {
  Record slots[kBlockSize];
};

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

TweenSystem::Record& TweenSystem::At(uint32_t index) const {
  // Index 64 is the last slot of the first block, and index 65 the first slot of the second.
  const uint32_t i = index - 1;
  return blocks_[i / kBlockSize]->slots[i % kBlockSize];
}

TweenSystem::Record* TweenSystem::Resolve(TweenHandle handle) const {
  if (handle.system_ != this || handle.index_ == 0 || handle.index_ > blocks_.size() * kBlockSize) {
    return nullptr;
  }
  Record& r = At(handle.index_);
  // Done and Dead records still resolve until the sweep, so callers that need a live tween check
  // the state too.
  if (r.state == State::Free || r.generation != handle.generation_) return nullptr;
  return &r;
}

bool TweenSystem::IsRunning(TweenHandle handle) const {
  const Record* r = Resolve(handle);
  return r && r->state == State::Running;
}

size_t TweenSystem::RunningCount() const {
  size_t n = 0;
  for (uint32_t i : order_) {
    const Record& r = At(i);
    // An entry stays in order_ until the next sweep after joining a sequence; skipping it here
    // counts the sequence once.
    if (r.parent == 0 && r.state == State::Running) ++n;
  }
  return n;
}

uint32_t TweenSystem::Create(Kind kind, float duration, const TweenOptions& options,
                             Transform* target, bool topLevel) {
  const bool useCurve = options.curve && !options.curve->Keys().empty();
  if (free_.empty() && curveFree_.empty()) {
    // Warm-up only: a new block, its slots handed out lowest first.
    const uint32_t base = static_cast<uint32_t>(blocks_.size() * kBlockSize) + 1;
    blocks_.push_back(std::make_unique<Block>());
    // Either list may come to hold all the slots, so both get room now and releasing a slot later
    // takes no memory.
    free_.reserve(blocks_.size() * kBlockSize);
    curveFree_.reserve(blocks_.size() * kBlockSize);
    for (uint32_t k = kBlockSize; k-- > 0;) free_.push_back(base + k);
  }
  // Curve tweens take slots that already hold key storage, so that the slots with storage
  // settle at the peak number of curve tweens instead of rotating through all slots.
  std::vector<uint32_t>& from =
      (useCurve && !curveFree_.empty()) || free_.empty() ? curveFree_ : free_;
  // The chosen list cannot be empty: if both were, a block has just filled free_, and otherwise
  // the choice falls on one that has a slot.
  const uint32_t index = from.back();
  from.pop_back();

  Record& r = At(index);
  r.state = State::Running;
  r.kind = kind;
  r.ease = options.ease;
  r.space = Space::World;
  r.useCurve = useCurve;
  if (useCurve) r.curve = *options.curve;
  // Compares handles, not liveness. An owner already destroyed still counts as an owner, so the
  // tween dies at its first Play instead of running without one.
  r.hasOwner = !options.owner.SameAs(Ref<Tracked>());
  r.advanced = false;
  r.started = false;
  // Negative counts all become -1, and 0 becomes 1.
  r.loops = options.loops < 0 ? -1 : std::max(1, options.loops);
  r.loopsDone = 0;
  r.count = 1;
  r.duration = duration;
  r.delay = std::max(0.f, options.delay);
  r.delayLeft = r.delay;
  r.elapsed = 0.f;
  r.passTime = 0.f;
  r.vApplied = Vec3(0.f);
  r.parent = r.prev = r.next = r.first = r.last = r.current = 0;
  r.hasTarget = target != nullptr;
  r.target = target ? &target->sceneObject() : nullptr;
  r.lookTarget = nullptr;
  r.owner = options.owner;
  r.get = nullptr;
  r.set = nullptr;
  r.onDone = options.onDone;
  // Waits and calls stay out of this list; they are played and released through their sequence.
  if (topLevel) order_.push_back(index);
  return index;
}

TweenHandle TweenSystem::Make(Kind kind, float duration, const TweenOptions& options,
                              Transform* target) {
  const uint32_t index = Create(kind, duration, options, target, true);
  return TweenHandle(this, index, At(index).generation);
}

// ---- Making tweens ----------------------------------------------------------------------

TweenHandle TweenSystem::Float(Delegate<float()> get, Delegate<void(float)> set, float end,
                               float duration, const TweenOptions& options) {
  // Without a setter there is nothing to drive, so the caller gets an empty handle. A missing
  // getter is accepted and starts the tween from 0.
  if (!set) return {};
  TweenHandle h = Make(Kind::Float, duration, options, nullptr);
  Record& r = At(h.index_);
  r.get = get;
  r.set = set;
  r.fEnd = end;
  return h;
}

TweenHandle TweenSystem::Move(Transform& target, Vec3 end, float duration, Space space,
                              const TweenOptions& options) {
  TweenHandle h = Make(Kind::Move, duration, options, &target);
  Record& r = At(h.index_);
  r.space = space;
  r.vEnd = end;
  return h;
}

TweenHandle TweenSystem::RotateTo(Transform& target, Quat end, float duration, Space space,
                                  const TweenOptions& options) {
  TweenHandle h = Make(Kind::RotateTo, duration, options, &target);
  Record& r = At(h.index_);
  r.space = space;
  r.qEnd = glm::normalize(end);
  return h;
}

TweenHandle TweenSystem::RotateBy(Transform& target, Vec3 degrees, float duration, Space space,
                                  const TweenOptions& options) {
  TweenHandle h = Make(Kind::RotateBy, duration, options, &target);
  Record& r = At(h.index_);
  r.space = space;
  r.vEnd = degrees;
  return h;
}

TweenHandle TweenSystem::LookAt(Transform& target, Vec3 point, float duration,
                                const TweenOptions& options) {
  TweenHandle h = Make(Kind::LookAtPoint, duration, options, &target);
  At(h.index_).vEnd = point;
  return h;
}

TweenHandle TweenSystem::LookAt(Transform& target, const Transform& lookTarget, float duration,
                                const TweenOptions& options) {
  TweenHandle h = Make(Kind::LookAtTarget, duration, options, &target);
  // Kept as a reference that may read null later; Apply then goes on turning to the last facing it
  // found.
  At(h.index_).lookTarget = &lookTarget.sceneObject();
  return h;
}

TweenHandle TweenSystem::Scale(Transform& target, Vec3 end, float duration,
                               const TweenOptions& options) {
  TweenHandle h = Make(Kind::Scale, duration, options, &target);
  At(h.index_).vEnd = end;
  return h;
}

TweenHandle TweenSystem::KickScale(Transform& target, Vec3 amount, float duration, int oscillations,
                                   const TweenOptions& options) {
  TweenHandle h = Make(Kind::Kick, duration, options, &target);
  Record& r = At(h.index_);
  r.vEnd = amount;
  r.count = std::max(1, oscillations);
  return h;
}

TweenHandle TweenSystem::Jump(Transform& target, Vec3 end, float height, int jumps, float duration,
                              Space space, const TweenOptions& options) {
  TweenHandle h = Make(Kind::Jump, duration, options, &target);
  Record& r = At(h.index_);
  r.space = space;
  r.vEnd = end;
  r.height = height;
  r.count = std::max(1, jumps);
  return h;
}

// ---- Sequences -------------------------------------------------------------------------

TweenHandle TweenSystem::Sequence(const TweenOptions& options) {
  // The duration stays 0 because a sequence lasts as long as its entries take.
  return Make(Kind::Sequence, 0.f, options, nullptr);
}

TweenSystem::Record* TweenSystem::OpenSequence(TweenHandle sequence) const {
  Record* s = Resolve(sequence);
  // Entries can be added until the sequence is first played, which includes the time it spends in
  // its own delay.
  if (!s || s->kind != Kind::Sequence || s->state != State::Running || s->advanced) {
    return nullptr;
  }
  return s;
}

// Appends at the tail. The backward links are needed because Rewind and a new pass walk the
// entries from last to first.
void TweenSystem::Link(uint32_t sequence, uint32_t entry) {
  Record& s = At(sequence);
  Record& e = At(entry);
  e.parent = sequence;
  e.prev = s.last;
  e.next = 0;
  if (s.last) {
    At(s.last).next = entry;
  } else {
    s.first = entry;
  }
  s.last = entry;
}

bool TweenSystem::Then(TweenHandle sequence, TweenHandle tween) {
  Record* t = Resolve(tween);
  if (!OpenSequence(sequence) || !t || t->state != State::Running || t->advanced ||
      t->parent != 0) {
    return false;
  }
  // A sequence cannot end up inside itself.
  for (uint32_t a = sequence.index_; a; a = At(a).parent) {
    // Going up through the parents also catches a sequence being added to one nested inside it,
    // which would make the links circular.
    if (a == tween.index_) return false;
  }
  // The tween's index is still in order_; Advance passes over it from now on and drops it at the
  // next sweep.
  Link(sequence.index_, tween.index_);
  return true;
}

bool TweenSystem::ThenWait(TweenHandle sequence, float seconds) {
  if (!OpenSequence(sequence)) return false;
  const uint32_t e = Create(Kind::Wait, std::max(0.f, seconds), {}, nullptr, false);
  Link(sequence.index_, e);
  return true;
}

bool TweenSystem::ThenCall(TweenHandle sequence, Delegate<void()> call) {
  if (!OpenSequence(sequence)) return false;
  TweenOptions options;
  options.onDone = call;
  const uint32_t e = Create(Kind::Call, 0.f, options, nullptr, false);
  Link(sequence.index_, e);
  return true;
}

// ---- Control ---------------------------------------------------------------------------

uint32_t TweenSystem::Root(uint32_t index) const {
  while (At(index).parent) index = At(index).parent;
  return index;
}

void TweenSystem::MarkDead(Record& r) {
  if (r.state == State::Free) return;
  r.state = State::Dead;
  for (uint32_t c = r.first; c; c = At(c).next) MarkDead(At(c));
}

void TweenSystem::Kill(TweenHandle handle) {
  if (!Resolve(handle)) return;
  // Killing an entry ends the whole sequence it belongs to, however deep it is nested.
  MarkDead(At(Root(handle.index_)));
}

int TweenSystem::KillTarget(const Tracked& target) {
  const Ref<Tracked> key(const_cast<Tracked*>(&target));
  int killed = 0;
  const uint32_t slots = static_cast<uint32_t>(blocks_.size() * kBlockSize);
  // Scans the slots and not order_, because a sequence's entries leave order_ yet may have targets
  // and owners of their own.
  for (uint32_t i = 1; i <= slots; ++i) {
    Record& r = At(i);
    if (r.state == State::Free || r.state == State::Dead) continue;
    const bool hit = (r.hasOwner && r.owner.SameAs(key)) || Ref<Tracked>(r.target).SameAs(key);
    if (!hit) continue;
    Record& root = At(Root(i));
    if (root.state != State::Running) continue;
    // Marks the entries too, so a sequence with three entries on this target adds 1 to the count
    // and not 3.
    MarkDead(root);
    ++killed;
  }
  return killed;
}

void TweenSystem::KillAll() {
  for (uint32_t i : order_) {
    Record& r = At(i);
    if (r.parent == 0) MarkDead(r);
  }
}

// ---- Playing ---------------------------------------------------------------------------

void TweenSystem::Advance(float dt) {
  if (advancing_) return;  // a callback cannot advance time inside the pass
  // Negative and NaN steps become 0, so time does not run backwards.
  if (!(dt > 0.f)) dt = 0.f;
  advancing_ = true;
  // Callbacks may append to order_ and make it reallocate, which is why the loop uses positions
  // and a length fixed beforehand.
  const size_t n = order_.size();  // tweens made in the pass wait for the next one
  for (size_t k = 0; k < n; ++k) {
    const uint32_t index = order_[k];
    Record& r = At(index);
    if (r.state != State::Running || r.parent != 0) continue;
    const float left = Play(index, dt);
    if (left == kDied) {
      MarkDead(r);
    } else if (left != kRunning && r.state == State::Running) {
      // Set before the callback, so the tween no longer reads as running inside it.
      r.state = State::Done;
      const Delegate<void()> done = r.onDone;
      if (done) done();
    }
  }
  advancing_ = false;

  size_t kept = 0;
  for (size_t k = 0; k < order_.size(); ++k) {
    const uint32_t index = order_[k];
    Record& r = At(index);
    if (r.state == State::Free || r.parent != 0) continue;  // released, or in a sequence
    if (r.state == State::Running) {
      // Compacts in place; kept cannot pass k, and the surviving tweens keep their playing order.
      order_[kept++] = index;
    } else {
      Release(index);
    }
  }
  order_.resize(kept);
}

void TweenSystem::Release(uint32_t index) {
  Record& r = At(index);
  if (r.state == State::Free) return;
  for (uint32_t c = r.first; c;) {
    // Read before the release, which clears the entry's links.
    const uint32_t next = At(c).next;
    Release(c);
    c = next;
  }
  r.state = State::Free;
  if (++r.generation == 0) r.generation = 1;
  r.parent = r.prev = r.next = r.first = r.last = r.current = 0;
  r.target = nullptr;
  r.lookTarget = nullptr;
  r.owner = nullptr;
  (r.curve.Keys().capacity() > 0 ? curveFree_ : free_).push_back(index);
}

bool TweenSystem::Alive(const Record& r) const {
  // The flags separate never having had an owner or target from having lost it; both references
  // read null.
  return !(r.hasOwner && !r.owner) && !(r.hasTarget && !r.target);
}

float TweenSystem::Play(uint32_t index, float dt) {
  Record& r = At(index);
  // Set even if the delay is still running, since from here on the time already spent could not be
  // fitted into a sequence.
  r.advanced = true;
  if (r.state == State::Dead || !Alive(r)) return kDied;
  if (r.delayLeft > 0.f) {
    if (dt < r.delayLeft) {
      r.delayLeft -= dt;
      return kRunning;
    }
    // The rest of the step goes on into the motion: with 0.1 s of delay left and a step of 0.25 s,
    // 0.15 s is played.
    dt -= r.delayLeft;
    r.delayLeft = 0.f;
  }
  switch (r.kind) {
    case Kind::Sequence:
      return PlaySequence(r, dt);
    case Kind::Wait:
      r.elapsed += dt;
      // A wait of 0.5 s at 0.4 s with a step of 0.25 s ends and passes on 0.15 s.
      return r.elapsed < r.duration ? kRunning : r.elapsed - r.duration;
    case Kind::Call: {
      const Delegate<void()> call = r.onDone;
      if (call) call();
      // A call takes no time and hands the whole step on, unless it killed its own sequence, which
      // marks this record Dead as well.
      return r.state == State::Dead ? kDied : dt;
    }
    default:
      return PlayTween(r, dt);
  }
}

float TweenSystem::PlayTween(Record& r, float dt) {
  if (!r.started) {
    // Start values are read after the delay, so movement during the delay is taken into account.
    // Rewind leaves the flag set, so later passes begin from the same values.
    r.started = true;
    Begin(r);
    if (r.state == State::Dead) return kDied;
  }
  const bool endless = r.loops < 0;
  // Without a length there is no progress to divide by: the end value is written outright and
  // finite loops collapse into one. An endless tween stays alive and writes it once per advance.
  if (!(r.duration > 0.f)) {
    Apply(r, 1.f, true);
    if (r.state == State::Dead) return kDied;
    return endless ? kRunning : dt;
  }
  r.elapsed += dt;
  if (r.elapsed >= r.duration) {
    const float over = r.elapsed - r.duration;
    if (endless) {
      r.elapsed = std::fmod(over, r.duration);
    } else {
      // With a duration of 1, three loops and elapsed at 2.25, over is 1.25, left is 2 and extra
      // is 1, so two runs are done and the third stands at 0.25. At 3.25, extra reaches 2 and the
      // tween ends with 0.25 to pass on.
      const int left = r.loops - r.loopsDone - 1;  // whole runs still to come
      const float extra = std::floor(over / r.duration);
      if (extra >= static_cast<float>(left)) {
        // Still goes through the ease or curve, so a curve that does not finish at 1 decides where
        // the tween comes to rest.
        Apply(r, 1.f, false);
        if (r.state == State::Dead) return kDied;
        return std::max(0.f, over - static_cast<float>(left) * r.duration);
      }
      r.loopsDone += 1 + static_cast<int>(extra);
      r.elapsed = over - extra * r.duration;
    }
  }
  Apply(r, r.elapsed / r.duration, false);
  return r.state == State::Dead ? kDied : kRunning;
}

float TweenSystem::PlaySequence(Record& s, float dt) {
  if (!s.started) {
    s.started = true;
    s.current = s.first;
    s.passTime = 0.f;
  }
  const bool endless = s.loops < 0;
  for (;;) {
    if (s.current == 0) {
      // Whatever remains of the step after the last pass goes back to the caller, which may be an
      // outer sequence.
      if (!endless && s.loopsDone + 1 >= s.loops) return dt;
      if (!endless) ++s.loopsDone;
      // If the pass took no time, dt is as large as before; without the return below, an endless
      // sequence made of calls would loop here forever.
      const bool empty = !(s.passTime > 0.f);
      // Last to first, so that the earliest entry has the final say on a shared target: after
      // moves from 0 to 1 and from 1 to 2, the rewind ends at 0.
      for (uint32_t c = s.last; c; c = At(c).prev) Rewind(At(c));
      if (s.state == State::Dead) return kDied;
      s.current = s.first;
      s.passTime = 0.f;
      if (empty) return kRunning;  // a pass of no length runs once per advance
      continue;
    }
    const uint32_t c = s.current;
    const float left = Play(c, dt);
    // One entry whose target or owner is gone ends the whole sequence. The state is checked as
    // well because a callback may have killed it.
    if (left == kDied || s.state == State::Dead) return kDied;
    if (left == kRunning) {
      s.passTime += dt;
      return kRunning;
    }
    // Counts what the entry used: a step of 0.3 s with 0.2 s left adds 0.1 s, and the next entry
    // gets the 0.2 s.
    s.passTime += dt - left;
    dt = left;
    Record& entry = At(c);
    entry.state = State::Done;
    // A call entry keeps its call in onDone, and Play has already run it, so it is left out here.
    if (entry.kind != Kind::Call && entry.onDone) {
      const Delegate<void()> done = entry.onDone;
      done();
      if (s.state == State::Dead) return kDied;
    }
    s.current = entry.next;
  }
}

void TweenSystem::Rewind(Record& r) {
  if (r.state == State::Dead || r.state == State::Free) return;
  r.state = State::Running;
  r.elapsed = 0.f;
  r.loopsDone = 0;
  // The entry's delay is waited out again in each pass.
  r.delayLeft = r.delay;
  if (r.kind == Kind::Sequence) {
    for (uint32_t c = r.last; c; c = At(c).prev) Rewind(At(c));
    r.current = r.first;
    r.passTime = 0.f;
    return;
  }
  // Writes the value at progress 0, which for RotateBy takes back the turn applied so far. An
  // entry that has not started has no start values to write.
  if (r.started && Alive(r) && r.kind != Kind::Wait && r.kind != Kind::Call) Apply(r, 0.f, false);
}

void TweenSystem::Begin(Record& r) {
  if (r.kind == Kind::Float) {
    r.fStart = r.get ? r.get() : 0.f;
    return;
  }
  // The target can be used unchecked because Play tests Alive in the same call before getting
  // here.
  Transform& t = r.target->transform();
  const bool world = r.space == Space::World;
  switch (r.kind) {
    case Kind::Move:
    case Kind::Jump:
      r.vStart = world ? t.position() : t.localPosition();
      break;
    case Kind::RotateTo:
      r.qStart = world ? t.rotation() : t.localRotation();
      break;
    case Kind::RotateBy:
      r.vApplied = Vec3(0.f);
      break;
    case Kind::LookAtPoint:
      r.qStart = t.rotation();
      // The facing is fixed once, at the start, so moving the transform during the turn does not
      // change where it ends.
      r.qEnd = FacingOr(r.vEnd - t.position(), r.qStart);
      break;
    case Kind::LookAtTarget:
      r.qStart = t.rotation();
      r.qEnd = r.qStart;
      break;
    case Kind::Scale:
    case Kind::Kick:
      r.vStart = t.localScale();
      break;
    default:
      break;
  }
}

void TweenSystem::Apply(Record& r, float p, bool exactEnd) {
  float e = 1.f;
  if (!exactEnd) {
    // Progress is spread over the curve's own time range: with a start time of 2 and a length of
    // 4, p = 0.25 reads it at 3.
    e = r.useCurve ? r.curve.Evaluate(r.curve.StartTime() + p * r.curve.Length())
                   : EaseValue(r.ease, p);
  }
  if (r.kind == Kind::Float) {
    r.set(exactEnd ? r.fEnd : LerpUnclamped(r.fStart, r.fEnd, e));
    return;
  }
  Transform& t = r.target->transform();
  const bool world = r.space == Space::World;
  switch (r.kind) {
    case Kind::Move:
    case Kind::Jump: {
      Vec3 pos = exactEnd ? r.vEnd : LerpUnclamped(r.vStart, r.vEnd, e);
      if (r.kind == Kind::Jump && !exactEnd) {
        // Each hop is a parabola in time over its share of the duration.
        const float hops = p * static_cast<float>(r.count);
        const float u = hops - std::floor(hops);
        // Uses plain progress and not the eased value, so hops are evenly timed. With two jumps at
        // p = 0.75, u is 0.5 and the lift is the full height.
        pos.y += r.height * 4.f * u * (1.f - u);
      }
      if (world) {
        t.SetPosition(pos);
      } else {
        t.SetLocalPosition(pos);
      }
      break;
    }
    case Kind::RotateTo: {
      const Quat q = exactEnd ? r.qEnd : SlerpUnclamped(r.qStart, r.qEnd, e);
      if (world) {
        t.SetRotation(q);
      } else {
        t.SetLocalRotation(q);
      }
      break;
    }
    case Kind::RotateBy: {
      // Only the change since the last write, so other writers' turns are kept.
      const Vec3 goal = exactEnd ? r.vEnd : r.vEnd * e;
      // For a turn of 90 degrees about one axis, going from e = 0.5 to e = 0.6 undoes 45 and
      // applies 54, a step of 9 degrees on top of the current rotation.
      const Quat from = EulerToQuat(r.vApplied);
      const Quat to = EulerToQuat(goal);
      r.vApplied = goal;
      if (world) {
        t.SetRotation(to * glm::inverse(from) * t.rotation());
      } else {
        t.SetLocalRotation(t.localRotation() * (glm::inverse(from) * to));
      }
      break;
    }
    case Kind::LookAtTarget:
      if (const SceneObject* look = r.lookTarget.get()) {
        // The end rotation follows the look target on each write. Once the target is gone, the
        // last qEnd stays in use.
        r.qEnd = FacingOr(look->transform().position() - t.position(), r.qEnd);
      }
      [[fallthrough]];
    case Kind::LookAtPoint:
      t.SetRotation(exactEnd ? r.qEnd : SlerpUnclamped(r.qStart, r.qEnd, e));
      break;
    case Kind::Scale:
      t.SetLocalScale(exactEnd ? r.vEnd : LerpUnclamped(r.vStart, r.vEnd, e));
      break;
    case Kind::Kick: {
      // The sine swings count times while 1 - e damps it to nothing: with one oscillation at e =
      // 0.25, the scale is off by 0.75 of the amount.
      const float swing = std::sin(2.f * kPi * static_cast<float>(r.count) * e) * (1.f - e);
      // A kick returns to where it began, so its exact end is the start scale and not vEnd.
      t.SetLocalScale(exactEnd ? r.vStart : r.vStart + r.vEnd * swing);
      break;
    }
    default:
      break;
  }
}

}  // namespace eng
