// Haptics: the short vibrations the game gives as feedback (a light tap when a bubble pops, a
// medium tap when an enemy bursts), behind one service so that each platform plugs in its own
// motor and tests count what was asked for.
//
// The global switch belongs to the service, not to the callers: the settings panel flips it
// and every tap made while it is off is dropped here, so no caller checks the setting. The
// switch is on when the service is made.
//
// The world reaches its service through `World::haptics()` (world.h); main thread only.
#pragma once

namespace eng {

enum class HapticTap { Light, Medium };

class Haptics {
 public:
  virtual ~Haptics() = default;

  // A light tap; dropped while the switch is off.
  void LightTap() { Tap(HapticTap::Light); }
  // A medium tap; dropped while the switch is off.
  void MediumTap() { Tap(HapticTap::Medium); }
  // Dropped while the switch is off.
  void Tap(HapticTap kind) {
    if (enabled_) Play(kind);
  }

  // The global switch; taps made while it is off are lost, not delayed.
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }

 protected:
  // Drives the motor. Only called while the switch is on.
  virtual void Play(HapticTap kind) = 0;

 private:
  bool enabled_ = true;
};

// The desktop and test stand-in: counts the taps that got through the switch and logs each at
// information level ("Haptics: light tap", "Haptics: medium tap").
class CountingHaptics final : public Haptics {
 public:
  int count(HapticTap kind) const { return counts_[static_cast<int>(kind)]; }
  int lightTaps() const { return count(HapticTap::Light); }
  int mediumTaps() const { return count(HapticTap::Medium); }

 protected:
  void Play(HapticTap kind) override;

 private:
  int counts_[2] = {0, 0};
};

}  // namespace eng
