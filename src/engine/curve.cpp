/*
 * Builds keyframe curves and samples them. Construction passes its keys through AddKey, which
 * keeps them sorted with one key per time. Evaluate depends on that order for its binary search
 * and its division by dt.
 */
#include "engine/curve.h"

#include <algorithm>

namespace eng {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) {
  keys_.reserve(keys.size());
  for (const Keyframe& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  const float dt = t1 - t0;
  // With t0 == t1 the slope falls back to 0, and AddKey then merges the two keys into one holding
  // v1.
  const float slope = dt != 0 ? (v1 - v0) / dt : 0.0f;
  return {{t0, v0, slope, slope}, {t1, v1, slope, slope}};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return {{t0, v0, 0, 0}, {t1, v1, 0, 0}};
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return {{t0, value, 0, 0}, {t1, value, 0, 0}};
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  if (t <= keys_.front().time) return keys_.front().value;
  // A lone key is answered by these clamps; past them t lies strictly between two keys, so right -
  // 1 exists.
  if (t >= keys_.back().time) return keys_.back().value;

  // First key strictly after t; times are strictly increasing, so dt > 0.
  const auto right = std::upper_bound(keys_.begin(), keys_.end(), t,
                                      [](float time, const Keyframe& k) { return time < k.time; });
  const Keyframe& k1 = *right;
  const Keyframe& k0 = *(right - 1);
  const float dt = k1.time - k0.time;
  const float s = (t - k0.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // For EaseInOut(2, 0, 4, 10) at t = 2.5, s is 0.25 and h01 is 0.15625, giving 1.5625.
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Slopes are per second; the Hermite basis works on normalised time, hence the * dt.
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

int AnimationCurve::AddKey(const Keyframe& key) {
  const auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                                   [](const Keyframe& k, float time) { return k.time < time; });
  // Only an exactly equal time replaces; the other keys keep their indices.
  if (it != keys_.end() && it->time == key.time) {
    *it = key;
    return static_cast<int>(it - keys_.begin());
  }
  const auto index = it - keys_.begin();  // before insert, which may reallocate
  keys_.insert(it, key);
  return static_cast<int>(index);
}

}  // namespace eng
