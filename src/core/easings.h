// Easing curves for UI and effect animation: map a normalised time x in [0, 1] to a
// progress value. The formulas and constants are fixed so that motion tuned against them
// looks the same everywhere; do not "tidy" them.
#pragma once

enum class EaseType { easeNone = 0, easeInOutSine = 1, easeOutBounce = 2, easeOutElastic = 3 };

class EasingsHelper {
 public:
  // Dispatches on ease; easeNone and any value outside the enum return x unchanged.
  static float EaseValue(float x, EaseType ease);

  // Slow start and end: -(cos(pi * x) - 1) / 2.
  static float easeInOutSine(float x);
  // Overshoots and settles: 1 + 2^(-10x) * sin((10x - 0.75) * 2pi/3). Deliberately not
  // special-cased at the ends: 0 at x = 0 and slightly above 1 (about 1.0005) at x = 1.
  static float easeOutElastic(float x);
  // Falls to 1 and bounces three times, piecewise quadratic; reaches 1 at x = 1.
  static float easeOutBounce(float x);
};
