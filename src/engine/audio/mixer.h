// The software mixer: every sound of the game is mixed here, in C++, the same way on every
// platform; the platform only drains the finished stereo samples.
//
// Voices. A fixed set of kVoiceCount voices, each playing one SoundClip with its own gain,
// pitch (playback rate; 2 is an octave up and half as long) and pan (-1 left .. 1 right,
// equal power). `Play` takes a free voice; when every voice is busy it steals the quietest
// one (lowest gain), the oldest among equally quiet ones, so a storm of pops replaces the
// pops that began first and a long quiet sting gives way before a loud pop. A voice ends
// when its clip does.
//
// The clock. The world calls `RenderFrame(frame time)` once at the end of every frame
// (world.h, step 9): it mixes frame time x sample rate stereo frames (the fraction carried to
// the next frame, at most kMaxFrameSeconds' worth) and appends them to the output ring. A
// voice started anywhere in frame N starts at the first sample of frame N's block, so a
// sound is as early as the frame that asked for it. The block stays readable until the next
// render (`block()`), for tests and recorders (MixTap).
//
// Mixing. Voices are summed in float, scaled by kMasterGain, then pass a peak limiter:
// when a sample would exceed kLimit the gain drops at once to hold it at kLimit, and comes
// back towards 1 with a time constant of kReleaseSeconds. Output never leaves
// [-kLimit, kLimit], however many voices play.
//
// The ring and the platform. The platform drains the ring with `Read` from its audio
// callback or its buffer pump (main thread, like everything else here).
//   - Overrun: a render that finds the ring full drops the oldest frames to make room
//     (counted in droppedFrames()): latency stays bounded by the ring's size, and a run
//     without an output (headless) just keeps the newest.
//   - Underrun: a `Read` that finds too little hands out what there is, then continues from
//     the last sample it handed out, falling to zero over kFadeFrames, then zeros (counted
//     in underruns()): silence without a click. After an underrun, and at the start, the
//     reader waits in silence until the ring holds `primeFrames` (a cushion against the
//     jitter of the game's frames), then fades the signal in over kFadeFrames.
//
// Switches.
//   - `SetEnabled(false)` (the player's sound setting): every voice stops at once, `Play`
//     starts nothing, and every later block is exact zeros, until switched on again.
//   - `SetOutputPaused(true)` (the platform's pause: hidden page, iconified window): the
//     voices go on being mixed, but nothing reaches the ring, which is emptied; on resume
//     the reader primes again from fresh samples, so no queued burst plays.
//
// Nothing here allocates after `Configure` (the constructor configures the defaults):
// `Play`, `RenderFrame` and `Read` work in memory taken there. (A clip still to be made,
// sound_clip.h, has its samples made by the first `Play`, once.) Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/sound_clip.h"

namespace eng {

struct SoundParams {
  float gain = 1.f;   // linear
  float pitch = 1.f;  // playback rate; <= 0 counts as 1
  float pan = 0.f;    // -1 left .. 1 right
};

// Sees what the mixer does, for recorders (a WAV file) and tests. Called inside the
// mixer's own calls; must not call back into it.
class MixTap {
 public:
  virtual ~MixTap() = default;
  // A voice started; `frame` is the index (since the mixer began) of the output frame at
  // which it starts: the first frame of the block mixed at the end of this game frame.
  virtual void OnVoiceStart(const SoundClip& clip, const SoundParams& params, uint64_t frame) {
    (void)clip, (void)params, (void)frame;
  }
  // One frame's block of interleaved stereo samples, starting at output frame `first`.
  virtual void OnBlock(const float* stereo, size_t frames, uint64_t first) {
    (void)stereo, (void)frames, (void)first;
  }
};

class Mixer {
 public:
  static constexpr int kVoiceCount = 24;
  static constexpr int kDefaultSampleRate = 48000;
  static constexpr float kMaxFrameSeconds = 0.25f;
  static constexpr float kMasterGain = 0.8f;
  static constexpr float kLimit = 0.89f;  // about -1 dBFS
  static constexpr float kReleaseSeconds = 0.06f;
  static constexpr int kFadeFrames = 96;  // 2 ms at 48 kHz

  // Headless defaults: 48 kHz, a ring of 4096 frames, priming at 1024.
  Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Sets the output rate and the ring (in stereo frames); stops every voice and empties
  // the ring. The one call that allocates: platforms call it once before the first sound.
  // primeFrames is clamped to the ring's size.
  void Configure(int sampleRate, int ringFrames, int primeFrames);
  int sampleRate() const { return sampleRate_; }
  int ringFrames() const { return ringFrames_; }
  int primeFrames() const { return primeFrames_; }

  // Starts `clip` on a voice (stealing one when all are busy) and returns the voice's index,
  // or -1 when the mixer is switched off or the clip is empty.
  int Play(const SoundClip& clip, const SoundParams& params = {});
  // Stops every voice at once.
  void StopAll();
  int activeVoices() const;
  // The clip a voice plays, or null when it is free (tests and the stealing rule's checks).
  const SoundClip* voiceClip(int voice) const;
  float voiceGain(int voice) const;

  void SetEnabled(bool enabled);
  bool enabled() const { return enabled_; }
  void SetOutputPaused(bool paused);
  bool outputPaused() const { return outputPaused_; }

  // Mixes `seconds` of output (see the clock above) and appends it to the ring.
  void RenderFrame(float seconds);
  // The block of the last RenderFrame: interleaved stereo, blockFrames() frames, the first
  // of them output frame blockStart().
  const float* block() const { return block_.data(); }
  size_t blockFrames() const { return blockFrames_; }
  uint64_t blockStart() const { return blockStart_; }
  // Output frames mixed since Configure.
  uint64_t renderedFrames() const { return rendered_; }

  // Fills `frames` interleaved stereo frames of `out` (see the ring above) and returns how
  // many of them came from the ring.
  size_t Read(float* out, size_t frames);
  // Frames waiting in the ring.
  size_t queuedFrames() const { return static_cast<size_t>(written_ - read_); }

  // Counts since Configure.
  uint64_t voiceStarts() const { return voiceStarts_; }
  uint64_t steals() const { return steals_; }
  uint64_t underruns() const { return underruns_; }
  uint64_t droppedFrames() const { return dropped_; }

  // One tap at a time; null removes it.
  void SetTap(MixTap* tap) { tap_ = tap; }

 private:
  struct Voice {
    const SoundClip* clip = nullptr;
    double position = 0;  // in clip samples
    double step = 1;      // clip samples per output frame
    float gain = 0;
    float left = 0, right = 0;  // gain x pan law
    uint64_t serial = 0;        // start order
  };

  int PickVoice();
  void MixVoice(Voice& v, float* out, size_t frames);
  void Limit(float* out, size_t frames);
  void Push(const float* in, size_t frames);

  std::array<Voice, kVoiceCount> voices_{};
  uint64_t nextSerial_ = 1;
  int sampleRate_ = kDefaultSampleRate;
  int ringFrames_ = 0;
  int primeFrames_ = 0;
  double carry_ = 0;  // the fraction of a frame owed to the next render
  float limiterGain_ = 1.f;
  float release_ = 0.f;  // per-sample approach of the limiter's gain to 1
  bool enabled_ = true;
  bool outputPaused_ = false;

  std::vector<float> block_;  // kMaxFrameSeconds of stereo
  size_t blockFrames_ = 0;
  uint64_t blockStart_ = 0;
  uint64_t rendered_ = 0;

  std::vector<float> ring_;  // ringFrames_ stereo frames
  uint64_t written_ = 0, read_ = 0;
  bool primed_ = false;
  int fadeIn_ = 0;  // frames of fade-in left
  float lastLeft_ = 0, lastRight_ = 0;

  uint64_t voiceStarts_ = 0, steals_ = 0, underruns_ = 0, dropped_ = 0;
  MixTap* tap_ = nullptr;
};

}  // namespace eng
