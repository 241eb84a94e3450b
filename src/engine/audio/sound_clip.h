// A sound: mono float samples at their own rate, shared like every asset. The mixer
// (mixer.h) plays it on a voice at any output rate and pitch.
//
// Sounds are made in code (the game synthesises its own at start-up and registers them with
// AssetDatabase::RegisterGenerated under the kind "sound"), so scene files name them like
// files: {"asset": "generated/sounds/pop"}. A clip should begin and end at zero: the mixer
// starts and stops voices on a sample, without a ramp of its own.
#pragma once

#include <vector>

#include "engine/assets.h"

namespace eng {

class SoundClip final : public Asset {
 public:
  static constexpr const char* kAssetKind = "sound";

  SoundClip() = default;
  SoundClip(int rate, std::vector<float> mono) : sampleRate(rate), samples(std::move(mono)) {}

  int sampleRate = 48000;
  std::vector<float> samples;  // -1..1

  float seconds() const {
    return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate)
                          : 0.f;
  }
};

}  // namespace eng
