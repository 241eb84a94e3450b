/*
 * Builds timed routines as coroutines and wraps them in items that run on an owning component.
 * Number lerps and colour fades share one pass: it turns elapsed frame time into progress, puts
 * that through the settings' curve and calls a small functor with the result. The simpler
 * templates wait and call their action directly.
 */
#include "core/coroutine_template.h"

#include "engine/world.h"

namespace {

float FrameTime() {
  // Without a current world no time passes, so a running pass holds its position.
  const eng::World* w = eng::World::Current();
  return w ? w->deltaTime() : 0.f;
}

struct LerpApply {
  float from;
  float to;
  CoroutineTemplate::FloatAction action;
  void operator()(float k) const {
    // Going from 2 to 6, k = 0.25 gives 3, and an overshooting k = 1.5 gives 8.
    if (action) action(from + (to - from) * k);
  }
};

// Looks the graphic up again at every step. If it is gone the step is skipped, but the pass keeps
// its timing and still calls onEnd.
struct AlphaApply {
  eng::Ref<eng::Graphic> graphic;
  eng::Color from;
  eng::Color to;
  void operator()(float k) const {
    eng::Graphic* g = graphic.get();
    if (!g) return;
    g->SetColor({from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k,
                 from.b + (to.b - from.b) * k, from.a + (to.a - from.a) * k});
  }
};

// Takes its arguments by value because the coroutine frame outlives the call that made it. With
// time 1 and frames of 0.4 s the curve is read at 0, 0.4, 0.8 and then 1; pingPong goes on with 1,
// 0.6, 0.2 and then 0.
template <class Apply>
eng::Routine InterpolationPass(float time, Apply apply, CoroutineTemplate::Action onEnd,
                               CoroutineTemplate::Settings s) {
  if (s.delay > 0.f) {
    if (s.invokeOnceBeforeDelay) apply(s.Evaluate(0.f));
    co_await eng::WaitSeconds{s.delay};
  }
  for (;;) {
    // With time at zero or below neither loop runs, so t / time never divides by zero.
    float t = 0.f;
    while (t < time) {
      apply(s.Evaluate(t / time));
      co_await eng::NextFrame{};
      t += FrameTime();
    }
    if (s.pingPong) {
      // Drops the last frame's overshoot, so the way back begins exactly at the end.
      t = time;
      while (t > 0.f) {
        apply(s.Evaluate(t / time));
        co_await eng::NextFrame{};
        t -= FrameTime();
      }
      apply(s.Evaluate(0.f));
    } else {
      apply(s.Evaluate(1.f));
    }
    if (onEnd) onEnd();
    // Comes before the repeat check, so in a chain the next item also waits out this interval.
    co_await eng::WaitSeconds{s.interval};
    if (!s.repeat) co_return;
  }
}

eng::Routine WaitAndDo(float time, CoroutineTemplate::Action action) {
  co_await eng::WaitSeconds{time};
  if (action) action();
}

eng::Routine AfterNextFrame(CoroutineTemplate::Action action) {
  co_await eng::NextFrame{};
  if (action) action();
}

// Has no end of its own; it runs until its item is stopped or its owner no longer steps it.
eng::Routine Repeat(float interval, CoroutineTemplate::IntAction action) {
  for (int i = 0;; ++i) {
    if (action) action(i);
    co_await eng::WaitSeconds{interval};
  }
}

// Returns a copy, so the caller's settings need to live only as long as the call.
CoroutineTemplate::Settings SettingsOrDefault(const CoroutineTemplate::Settings* s) {
  return s ? *s : CoroutineTemplate::Settings();
}

}  // namespace

float CoroutineTemplate::Settings::Evaluate(float k) const {
  if (!curve) return eng::Clamp01(k);  // the linear curve, clamped outside its keys
  return curve->Evaluate(k);
}

CoroutineTemplate::Curve CoroutineTemplate::LinearCurve() {
  return std::make_shared<const eng::AnimationCurve>(eng::AnimationCurve::Linear(0, 0, 1, 1));
}

CoroutineTemplate::Curve CoroutineTemplate::EaseInOutCurve() {
  return std::make_shared<const eng::AnimationCurve>(eng::AnimationCurve::EaseInOut(0, 0, 1, 1));
}

CoroutineItem CoroutineTemplate::LerpCoroutine(eng::Component* owner, float time, float from,
                                               float to, FloatAction action, Action onEnd,
                                               const Settings* settings) {
  return CoroutineItem(
      owner,
      InterpolationPass(time, LerpApply{from, to, action}, onEnd, SettingsOrDefault(settings)),
      true);
}

std::shared_ptr<CoroutineChainItem> CoroutineTemplate::LerpCoroutine(
    eng::Component* owner, bool chainHead, float time, float from, float to, FloatAction action,
    Action onEnd, const Settings* settings) {
  // With chainHead false the routine is only stored; it runs when Start is called, as the runner
  // of a preceding item does.
  return CoroutineChainItem::Make(
      owner,
      InterpolationPass(time, LerpApply{from, to, action}, onEnd, SettingsOrDefault(settings)),
      chainHead);
}

CoroutineItem CoroutineTemplate::WaitAndDoCoroutine(eng::Component* owner, float time,
                                                    Action action) {
  return CoroutineItem(owner, WaitAndDo(time, action), true);
}

CoroutineItem CoroutineTemplate::DoAfterNextFrameCoroutine(eng::Component* owner, Action action) {
  return CoroutineItem(owner, AfterNextFrame(action), true);
}

CoroutineItem CoroutineTemplate::RepeatCoroutine(eng::Component* owner, float interval,
                                                 IntAction action) {
  return CoroutineItem(owner, Repeat(interval, action), true);
}

CoroutineItem CoroutineTemplate::ChangeAlpha(eng::Component* owner, float time,
                                             eng::Graphic* graphic, float to, Action onEnd,
                                             const Settings* settings) {
  // A null graphic still gives a running item that waits out the time and calls onEnd.
  eng::Color from = graphic ? graphic->color() : eng::Color{};
  // Only alpha differs between the two ends, yet each step writes all four channels, so a colour
  // set elsewhere during the fade is overwritten.
  eng::Color target = from;
  target.a = to;
  return CoroutineItem(owner,
                       InterpolationPass(time, AlphaApply{graphic, from, target}, onEnd,
                                         SettingsOrDefault(settings)),
                       true);
}
