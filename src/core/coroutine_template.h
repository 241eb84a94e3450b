// Ready-made stepped routines for timed behaviour: interpolate a value along an easing
// curve, call an action after a delay or in the next frame, repeat an action at an
// interval, fade a graphic's alpha.
//
// Every template starts at once on `owner` (the first step runs inside the call) except
// the chain form of LerpCoroutine with `chainHead` false. Actions are `eng::Delegate`s:
// small trivially copyable lambdas, so starting a template does not touch the heap beyond
// the pooled routine frame.
//
// The interpolation pass (LerpCoroutine, ChangeAlpha), given `time`:
//   1. with `delay` > 0: if `invokeOnceBeforeDelay`, action(curve(0)); wait `delay` s;
//   2. t = 0; while t < time: action(curve(t / time)); next frame; t += frame time;
//   3. with `pingPong`: t = time; while t > 0: action(curve(t / time)); next frame;
//      t -= frame time; then action(curve(0)). Otherwise action(curve(1)). A pass ends on
//      the curve's value at the end of its direction, never on the last frame's sample;
//   4. onEnd; 5. wait `interval` s (the routine ends only after it);
//   6. with `repeat`, back to 2 (no delay); otherwise end.
// Null actions and a null onEnd are skipped. With time <= 0 the action gets curve(1) at
// once. The value forms are not clamped: a curve beyond [0, 1] overshoots.
#pragma once

#include <memory>

#include "core/coroutine_item.h"
#include "engine/curve.h"
#include "engine/delegate.h"
#include "engine/graphic.h"

class CoroutineTemplate {
 public:
  using Curve = std::shared_ptr<const eng::AnimationCurve>;

  struct Settings {
    bool invokeOnceBeforeDelay = false;
    float delay = 0.f;
    bool pingPong = false;
    bool repeat = false;
    float interval = 0.f;
    // Maps linear progress in [0, 1] to eased progress. Null reads as the linear curve.
    Curve curve;

    Settings() = default;
    Settings(bool invokeOnceBeforeDelay_, float delay_, bool pingPong_, bool repeat_,
             float interval_, Curve curve_)
        : invokeOnceBeforeDelay(invokeOnceBeforeDelay_),
          delay(delay_),
          pingPong(pingPong_),
          repeat(repeat_),
          interval(interval_),
          curve(std::move(curve_)) {}

    float Evaluate(float k) const;
  };

  using FloatAction = eng::Delegate<void(float)>;
  using IntAction = eng::Delegate<void(int)>;
  using Action = eng::Delegate<void()>;

  // Two keys (0, 0) and (1, 1) joined by a straight line; a new curve at every request.
  static Curve LinearCurve();
  // Two keys (0, 0) and (1, 1) with slope 0: 3k² − 2k³ on [0, 1]; a new curve each time.
  static Curve EaseInOutCurve();

  // action(from + (to − from) · k) along the pass. The action must be given.
  static CoroutineItem LerpCoroutine(eng::Component* owner, float time, float from, float to,
                                     FloatAction action, Action onEnd = {},
                                     const Settings* settings = nullptr);
  // The chain form: started at once only when `chainHead`.
  static std::shared_ptr<CoroutineChainItem> LerpCoroutine(eng::Component* owner, bool chainHead,
                                                           float time, float from, float to,
                                                           FloatAction action, Action onEnd = {},
                                                           const Settings* settings = nullptr);

  static CoroutineItem WaitAndDoCoroutine(eng::Component* owner, float time, Action action);
  static CoroutineItem DoAfterNextFrameCoroutine(eng::Component* owner, Action action);
  // action(0) inside the call, then action(1), action(2), ... every `interval` seconds.
  static CoroutineItem RepeatCoroutine(eng::Component* owner, float interval, IntAction action);

  // Reads the graphic's colour once, now, and interpolates every channel to the same
  // colour with alpha `to`.
  static CoroutineItem ChangeAlpha(eng::Component* owner, float time, eng::Graphic* graphic,
                                   float to, Action onEnd = {}, const Settings* settings = nullptr);
};
