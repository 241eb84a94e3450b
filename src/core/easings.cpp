#include "core/easings.h"

#include <cmath>

float EasingsHelper::EaseValue(float x, EaseType ease) {
  switch (ease) {
    case EaseType::easeInOutSine:
      return easeInOutSine(x);
    case EaseType::easeOutBounce:
      return easeOutBounce(x);
    case EaseType::easeOutElastic:
      return easeOutElastic(x);
    case EaseType::easeNone:
      break;
  }
  return x;
}

float EasingsHelper::easeInOutSine(float x) {
  constexpr float kPi = 3.14159265f;
  return -(std::cos(kPi * x) - 1.0f) / 2.0f;
}

float EasingsHelper::easeOutElastic(float x) {
  constexpr float c = 2.0943952f;  // 2 * pi / 3
  return 1.0f + std::pow(2.0f, -10.0f * x) * std::sin((10.0f * x - 0.75f) * c);
}

float EasingsHelper::easeOutBounce(float x) {
  constexpr float n = 7.5625f;
  // Ratios k / 2.75, kept as the single-precision values the curve was tuned with.
  if (x < 0.36363637f) return n * x * x;
  if (x < 0.72727275f) {
    const float y = x - 0.54545456f;
    return n * y * y + 0.75f;
  }
  // Compared in double, as the tuned curve does. For float inputs this picks the same branch
  // as the float ratio would (that rounds up), so keep it rather than "fix" it.
  if (static_cast<double>(x) < 2.5 / 2.75) {
    const float y = x - 0.8181818f;
    return n * y * y + 0.9375f;
  }
  const float y = x - 0.95454544f;
  return n * y * y + 0.984375f;
}
