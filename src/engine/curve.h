// A scalar curve over time made of keyframes, for tuning motion and timing in data
// (speed ramps, bob amplitudes, fades) instead of in code.
//
// Between two neighbouring keys the curve is a cubic Hermite segment through both values,
// leaving the left key with its outTangent and arriving at the right key with its
// inTangent. Tangents are slopes (value per second), so a key's shape does not change
// when a neighbour moves. Outside the key range the curve holds the first or last value.
// Evaluate is a binary search plus a cubic: no allocation, safe to call every frame.
#pragma once

#include <initializer_list>
#include <vector>

namespace eng {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving from the left
  float outTangent = 0;  // slope leaving to the right
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys in any order; later keys win over earlier ones at the same time.
  AnimationCurve(std::initializer_list<Keyframe> keys);

  // Straight line: both tangents are the slope, so the Hermite segment is exactly linear.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // Flat tangents at both ends: v0 + (v1 - v0) * (3k^2 - 2k^3) with k the normalised time.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  // The same value over [t0, t1] (and everywhere else, by clamping).
  static AnimationCurve Constant(float t0, float t1, float value);

  // Value at time t: 0 with no keys, the only value with one key, clamped outside the keys.
  float Evaluate(float t) const;

  // Inserts in time order and returns the key's index; a key at an existing time replaces
  // it, so the curve stays a function of time.
  int AddKey(const Keyframe& key);

  const std::vector<Keyframe>& Keys() const { return keys_; }
  // The key storage itself, for components that the template pool rebuilds to lend to and
  // take back from a BufferShelf (buffer_shelf.h); anything else goes through AddKey.
  std::vector<Keyframe>& KeyStorage() { return keys_; }
  // Time span covered by the keys, so callers can play a curve over its own length; all
  // three are 0 without keys.
  float StartTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
  float EndTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }
  float Length() const { return EndTime() - StartTime(); }

 private:
  std::vector<Keyframe> keys_;  // strictly increasing time
};

}  // namespace eng
