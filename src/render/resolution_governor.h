// The scale the 3D view is drawn at, chosen from measured frame times so that the game holds
// its frame rate: a cap on the pixels drawn, lowered when frames come late and tried higher
// again when they keep time.
//
// The scale is linear, relative to the screen's device pixels (1: every pixel; a 3D view at
// 0.5 draws a quarter of them). It stays between `minScale` (the page's CSS pixel size, so a
// phone never draws coarser than its layout) and 1.
//
// Hysteresis, so the picture does not pump: at most one change per `kHoldSeconds`, and every
// change moves the scale by at least `kMinStep` (10 %: the larger scale is at least 1.1
// times the smaller), so a scale closer than that to a limit stays where it is. A step down
// goes as far as the measured rate says the pixels must shrink, with a margin, or straight
// back after a step up that missed; one that would stop less than a step above `minScale`
// goes all the way to it (from there no step would be allowed, and late frames would stay).
// A step up is one `kMinStep`, tried only while frames keep time: their median on time and
// no more than `kLateShareForUp` of them late (a view that already misses some frames would
// only miss more with more pixels, and the try would cost seconds of them). A scale that had
// to be left (or one within half a step of it) is not tried again for `kRetrySeconds`, twice
// that after each try that had to be taken back.
//
// Frames are judged by the median of their intervals since the last change (the first
// `kSettleSeconds` after a change and stalls longer than `kStallSeconds` are not counted).
// Fixing the scale (tests, a player's choice) turns the measuring off.
//
// Pure arithmetic: no GL, no clock of its own, no allocation.
#pragma once

#include <array>
#include <cstddef>

namespace render {

class ResolutionGovernor {
 public:
  static constexpr double kHoldSeconds = 2.0;
  static constexpr float kMinStep = 0.1f;
  static constexpr double kSettleSeconds = 0.25;
  static constexpr double kStallSeconds = 0.25;
  static constexpr double kRetrySeconds = 20.0;
  // Frames later than this share of the target's period count as missing it.
  static constexpr double kLateFactor = 1.08;
  // Frames within this share keep time.
  static constexpr double kOnTimeFactor = 1.03;
  // A step up waits while more than this share of frames is late.
  static constexpr double kLateShareForUp = 0.05;

  // The range the scale may take; the scale is clamped into it at once (that clamp is not a
  // change the hold counts). `minScale` above 1 reads as 1.
  void SetLimits(float minScale, float maxScale = 1.f);
  // A fixed scale (clamped to the limits), or 0 to measure again.
  void Fix(float scale);
  bool fixed() const { return fixed_ > 0.f; }

  // One drawn frame at time `now` (seconds, any origin), `interval` seconds after the one
  // before, for a game that wants `targetFps` (0: 60). True when the scale changed.
  bool Frame(double now, double interval, int targetFps);
  // Forget the samples (a tab that came back, a restored context): judging starts afresh.
  void Restart(double now);

  float scale() const { return scale_; }
  float minScale() const { return min_; }
  // How many times the scale changed, and when last.
  int changes() const { return changes_; }
  double lastChange() const { return lastChange_; }

 private:
  void Change(double now, float scale);
  double MedianInterval();
  // The share of the held samples longer than `seconds`.
  double ShareOver(double seconds) const;

  float min_ = 1.f;
  float max_ = 1.f;
  float scale_ = 1.f;
  float fixed_ = 0.f;
  double lastChange_ = -1e9;
  double samplesFrom_ = 0.0;
  float tooSlow_ = 2.f;  // the lowest scale known to miss the rate, until retryAt_
  double retryAt_ = 0.0;
  double retryWait_ = kRetrySeconds;
  bool lastWasUp_ = false;
  float beforeUp_ = 1.f;
  int changes_ = 0;

  static constexpr size_t kSamples = 256;
  std::array<float, kSamples> samples_{};
  std::array<float, kSamples> sorted_{};
  size_t count_ = 0;  // samples held (at most kSamples, the newest)
  size_t next_ = 0;
};

}  // namespace render
