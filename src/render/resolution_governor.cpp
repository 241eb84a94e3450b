#include "render/resolution_governor.h"

#include <algorithm>
#include <cmath>

namespace render {

void ResolutionGovernor::SetLimits(float minScale, float maxScale) {
  if (!(maxScale > 0.f)) maxScale = 1.f;  // also NaN
  max_ = std::min(maxScale, 1.f);
  min_ = minScale > 0.f ? std::min(minScale, max_) : max_;
  scale_ = std::clamp(fixed() ? fixed_ : scale_, min_, max_);
}

void ResolutionGovernor::Fix(float scale) {
  fixed_ = scale > 0.f ? scale : 0.f;
  if (fixed()) scale_ = std::clamp(fixed_, min_, max_);
}

void ResolutionGovernor::Restart(double now) {
  count_ = 0;
  next_ = 0;
  samplesFrom_ = now + kSettleSeconds;
}

void ResolutionGovernor::Change(double now, float scale) {
  scale_ = scale;
  lastChange_ = now;
  ++changes_;
  Restart(now);
}

double ResolutionGovernor::MedianInterval() {
  std::copy_n(samples_.begin(), count_, sorted_.begin());
  const auto middle = sorted_.begin() + static_cast<std::ptrdiff_t>(count_ / 2);
  std::nth_element(sorted_.begin(), middle, sorted_.begin() + static_cast<std::ptrdiff_t>(count_));
  return *middle;
}

double ResolutionGovernor::ShareOver(double seconds) const {
  if (count_ == 0) return 0.0;
  const auto over =
      std::count_if(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(count_),
                    [seconds](float s) { return s > seconds; });
  return static_cast<double>(over) / static_cast<double>(count_);
}

bool ResolutionGovernor::Frame(double now, double interval, int targetFps) {
  if (fixed() || min_ >= max_) return false;
  if (now >= samplesFrom_ && interval > 0.0 && interval < kStallSeconds) {
    samples_[next_] = static_cast<float>(interval);
    next_ = (next_ + 1) % kSamples;
    count_ = std::min(count_ + 1, kSamples);
  }
  if (now - lastChange_ < kHoldSeconds || now - samplesFrom_ < 1.0 || count_ < 30) return false;

  const double period = 1.0 / (targetFps > 0 ? targetFps : 60);
  const double median = MedianInterval();
  if (median > period * kLateFactor) {
    if (scale_ <= min_) return false;
    // Drawing time goes with the pixels: shrink them by the rate missed, and a little more.
    const double pixels = (period / median) * 0.9;
    const float floor = scale_ / (1.f + kMinStep);
    float next = std::max(std::min(scale_ * static_cast<float>(std::sqrt(pixels)), floor), min_);
    // A step up that missed goes back to where frames kept time.
    if (lastWasUp_) next = std::min(beforeUp_, floor);
    if (next < min_ * (1.f + kMinStep)) next = min_;
    if (next > floor + 1e-6f) return false;  // too close to the floor
    // A step up that had to be taken back waits twice as long before the next try.
    retryWait_ = lastWasUp_ ? std::min(retryWait_ * 2.0, kRetrySeconds * 16.0) : kRetrySeconds;
    tooSlow_ = scale_;
    retryAt_ = now + retryWait_;
    lastWasUp_ = false;
    Change(now, next);
    return true;
  }
  if (median <= period * kOnTimeFactor && scale_ < max_ &&
      ShareOver(period * kLateFactor) <= kLateShareForUp) {
    const float next = std::min(scale_ * (1.f + kMinStep), max_);
    if (next < scale_ * (1.f + kMinStep) - 1e-6f) return false;  // too close to the top
    // Near a scale that missed the rate is as good as at it.
    if (now < retryAt_ && next >= tooSlow_ * (1.f - kMinStep * 0.5f)) return false;
    lastWasUp_ = true;
    beforeUp_ = scale_;
    Change(now, next);
    return true;
  }
  return false;
}

}  // namespace render
