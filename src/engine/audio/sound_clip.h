// A sound: mono float samples at their own rate, shared like every asset. The mixer
// (mixer.h) plays it on a voice at any output rate and pitch.
//
// Sounds are made in code (the game synthesises its own and registers them with
// AssetDatabase::RegisterGenerated under the kind "sound"), so scene files name them like
// files: {"asset": "generated/sounds/pop"}. A clip should begin and end at zero: the mixer
// starts and stops voices on a sample, without a ramp of its own.
//
// Made when first asked for: a clip built with a Synth holds no samples until samples()
// or Make() runs it, once. A scene that names many synthesised sounds then loads without
// making any; the game makes them a frame at a time after its first frame
// (sound/sound_player.h), and one asked for before that is made on the spot.
#pragma once

#include <utility>
#include <vector>

#include "engine/assets.h"

namespace eng {

class SoundClip final : public Asset {
 public:
  static constexpr const char* kAssetKind = "sound";
  using Synth = std::vector<float> (*)();

  SoundClip() = default;
  SoundClip(int rate, std::vector<float> mono) : sampleRate(rate), samples_(std::move(mono)) {}
  SoundClip(int rate, Synth synth) : sampleRate(rate), synth_(synth) {}

  int sampleRate = 48000;

  // -1..1, made first if they are still to be made.
  const std::vector<float>& samples() const {
    Make();
    return samples_;
  }
  // Runs the synth if it has not run; true when it ran now.
  bool Make() const {
    if (!synth_) return false;
    const Synth synth = std::exchange(synth_, nullptr);
    samples_ = synth();
    return true;
  }
  bool pending() const { return synth_ != nullptr; }

  float seconds() const {
    return sampleRate > 0 ? static_cast<float>(samples().size()) / static_cast<float>(sampleRate)
                          : 0.f;
  }

 private:
  // Logically constant: a pending clip's samples are fixed, only not made yet.
  mutable std::vector<float> samples_;
  mutable Synth synth_ = nullptr;
};

}  // namespace eng
