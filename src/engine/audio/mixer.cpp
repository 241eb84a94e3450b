/*
 * Mixes playing clips into stereo blocks and queues them for the platform's audio output. Play
 * fills a voice; RenderFrame then sums the voices into block_, runs the limiter and pushes the
 * result to the ring, which Read drains at its own pace. Rendering and reading share only the
 * ring, its two running counters and the fade state, so either side may run ahead of the other.
 * Clips are held by pointer and must outlive the voices that play them.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {

Mixer::Mixer() {
  Configure(kDefaultSampleRate, 4096, 1024);
}

void Mixer::Configure(int sampleRate, int ringFrames, int primeFrames) {
  sampleRate_ = std::max(sampleRate, 8000);
  ringFrames_ = std::max(ringFrames, 256);
  primeFrames_ = std::clamp(primeFrames, 0, ringFrames_);
  // 0.25 s at 48000 Hz is 12000 frames, or 24000 floats; the 2 extra floats leave one spare frame
  // for the fraction RenderFrame carries over.
  block_.assign(static_cast<size_t>(std::ceil(kMaxFrameSeconds * sampleRate_)) * 2 + 2, 0.f);
  ring_.assign(static_cast<size_t>(ringFrames_) * 2, 0.f);
  // The share of the remaining distance to 1 that the gain recovers per frame: at 48000 Hz, 1 -
  // exp(-1/2880), about 0.00035. It depends on sampleRate_, which must be set first.
  release_ = 1.f - std::exp(-1.f / (kReleaseSeconds * static_cast<float>(sampleRate_)));
  StopAll();
  carry_ = 0;
  limiterGain_ = 1.f;
  blockFrames_ = 0;
  blockStart_ = rendered_ = 0;
  written_ = read_ = 0;
  primed_ = false;
  fadeIn_ = 0;
  lastLeft_ = lastRight_ = 0;
  voiceStarts_ = steals_ = underruns_ = dropped_ = 0;
}

// ---- Voices -----------------------------------------------------------------------------

int Mixer::PickVoice() {
  int best = -1;
  for (int i = 0; i < kVoiceCount; ++i) {
    const Voice& v = voices_[static_cast<size_t>(i)];
    // A free voice is taken at once and returns before steals_ is counted.
    if (!v.clip) return i;
    if (best < 0) {
      best = i;
      continue;
    }
    const Voice& b = voices_[static_cast<size_t>(best)];
    if (v.gain < b.gain || (v.gain == b.gain && v.serial < b.serial)) best = i;
  }
  ++steals_;
  return best;
}

int Mixer::Play(const SoundClip& clip, const SoundParams& params) {
  // Empty clips must be refused here, because MixVoice computes size() - 1. The -1 also comes back
  // for a clip without a valid sample rate.
  if (!enabled_ || clip.samples().empty() || clip.sampleRate <= 0) return -1;
  const int index = PickVoice();
  Voice& v = voices_[static_cast<size_t>(index)];
  const float pitch = params.pitch > 0.f ? params.pitch : 1.f;
  const float pan = std::clamp(params.pan, -1.f, 1.f);
  // Pan 0 gives pi/4, so both sides get about 0.707 of the gain; the squares of the two sides add
  // up to the gain squared at every pan.
  const float angle = (pan + 1.f) * 0.785398163f;  // 0 .. pi/2: equal power
  v.clip = &clip;
  v.position = 0;
  // A 24000 Hz clip at pitch 2 on a 48000 Hz output advances 2 * 24000 / 48000 = 1 clip sample per
  // output frame.
  v.step = static_cast<double>(pitch) * clip.sampleRate / sampleRate_;
  v.gain = std::max(params.gain, 0.f);
  v.left = v.gain * std::cos(angle);
  v.right = v.gain * std::sin(angle);
  v.serial = nextSerial_++;
  ++voiceStarts_;
  if (tap_) tap_->OnVoiceStart(clip, params, rendered_);
  return index;
}

void Mixer::StopAll() {
  // A null clip is what marks a voice as free; Play sets the other playback fields afresh.
  for (Voice& v : voices_) v.clip = nullptr;
}

int Mixer::activeVoices() const {
  int n = 0;
  for (const Voice& v : voices_) n += v.clip ? 1 : 0;
  return n;
}

const SoundClip* Mixer::voiceClip(int voice) const {
  return voice >= 0 && voice < kVoiceCount ? voices_[static_cast<size_t>(voice)].clip : nullptr;
}

float Mixer::voiceGain(int voice) const {
  return voice >= 0 && voice < kVoiceCount ? voices_[static_cast<size_t>(voice)].gain : 0.f;
}

void Mixer::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) {
    StopAll();
    // Limit does not run while the mixer is off, so a lowered gain would otherwise still be in
    // force when sound returns.
    limiterGain_ = 1.f;
  }
}

void Mixer::SetOutputPaused(bool paused) {
  if (outputPaused_ == paused) return;
  outputPaused_ = paused;
  // Either way the reader starts again from nothing: no stale samples after a pause.
  read_ = written_;
  primed_ = false;
  fadeIn_ = 0;
  lastLeft_ = lastRight_ = 0;
}

// ---- Mixing -----------------------------------------------------------------------------

void Mixer::MixVoice(Voice& v, float* out, size_t frames) {
  const std::vector<float>& s = v.clip->samples();
  const size_t last = s.size() - 1;
  double pos = v.position;
  for (size_t i = 0; i < frames; ++i) {
    // Whole part of the position: at 2.25 the output is sample 2 plus a quarter of the way to
    // sample 3.
    const size_t k = static_cast<size_t>(pos);
    if (k >= last) {
      // The final sample plays once; a one-sample clip is just that sample.
      if (k == last && pos == static_cast<double>(k)) {
        out[2 * i] += s[k] * v.left;
        out[2 * i + 1] += s[k] * v.right;
      }
      // The voice frees itself in mid-block and the rest of the block keeps what other voices add.
      // With 5 samples and step 1.5 the positions run 0, 1.5, 3, 4.5, and the last one ends the
      // voice without a sound.
      v.clip = nullptr;
      return;
    }
    const float t = static_cast<float>(pos - static_cast<double>(k));
    const float x = s[k] + (s[k + 1] - s[k]) * t;
    out[2 * i] += x * v.left;
    out[2 * i + 1] += x * v.right;
    pos += v.step;
  }
  v.position = pos;
}

void Mixer::Limit(float* out, size_t frames) {
  float g = limiterGain_;
  for (size_t i = 0; i < frames; ++i) {
    float l = out[2 * i] * kMasterGain, r = out[2 * i + 1] * kMasterGain;
    const float peak = std::max(std::fabs(l), std::fabs(r));
    // A peak of 1.78 at gain 1 sets the gain to 0.5, which gives 0.89. The test can only lower the
    // gain, and a zero peak never reaches the division. Both channels share one gain, so the
    // stereo balance holds.
    if (peak * g > kLimit) g = kLimit / peak;
    l *= g;
    r *= g;
    // Rounding in the gain may land a hair above the limit: clamp it, never past it.
    out[2 * i] = std::clamp(l, -kLimit, kLimit);
    out[2 * i + 1] = std::clamp(r, -kLimit, kLimit);
    g += (1.f - g) * release_;
  }
  // Kept for the next block, so that the gain does not jump at the boundary.
  limiterGain_ = g;
}

void Mixer::RenderFrame(float seconds) {
  // Written as a negated test so that NaN also becomes 0.
  if (!(seconds > 0.f)) seconds = 0.f;
  seconds = std::min(seconds, kMaxFrameSeconds);
  const double exact = carry_ + static_cast<double>(seconds) * sampleRate_;
  size_t frames = static_cast<size_t>(exact);
  // At 44100 Hz, a frame of 1/144 s is worth 306.25 samples: blocks of 306 with a 307 about every
  // fourth keep the output from drifting behind the game.
  carry_ = exact - static_cast<double>(frames);
  frames = std::min(frames, block_.size() / 2);
  // Voices add into the block, so it must start at zero; this is also what leaves it silent when
  // the mixer is off.
  std::fill(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(frames * 2), 0.f);
  if (enabled_) {
    for (Voice& v : voices_) {
      if (v.clip) MixVoice(v, block_.data(), frames);
    }
    Limit(block_.data(), frames);
  }
  blockFrames_ = frames;
  blockStart_ = rendered_;
  // Counts on while the mixer is off or its output is paused, so the frame numbers given to the
  // tap stay continuous.
  rendered_ += frames;
  if (!outputPaused_) Push(block_.data(), frames);
  if (tap_) tap_->OnBlock(block_.data(), frames, blockStart_);
}

// ---- The ring ---------------------------------------------------------------------------

void Mixer::Push(const float* in, size_t frames) {
  const size_t capacity = static_cast<size_t>(ringFrames_);
  if (frames > capacity) {
    // More than the ring holds: only the newest part can stay.
    dropped_ += frames - capacity + queuedFrames();
    read_ = written_;
    in += (frames - capacity) * 2;
    frames = capacity;
  } else if (queuedFrames() + frames > capacity) {
    // With 4096 frames of room, 4000 queued and 800 new, the oldest 704 are skipped by moving
    // read_ forward.
    const size_t drop = queuedFrames() + frames - capacity;
    dropped_ += drop;
    read_ += drop;
  }
  for (size_t i = 0; i < frames;) {
    // written_ and read_ only count up; the remainder gives the slot and their difference the
    // fill. A block that crosses the end of the ring is copied in two runs.
    const size_t at = static_cast<size_t>((written_ + i) % capacity);
    const size_t run = std::min(frames - i, capacity - at);
    std::memcpy(&ring_[at * 2], in + i * 2, run * 2 * sizeof(float));
    i += run;
  }
  written_ += frames;
}

size_t Mixer::Read(float* out, size_t frames) {
  const size_t capacity = static_cast<size_t>(ringFrames_);
  if (!primed_) {
    // At least one frame is required, so a primeFrames of 0 does not start the reader on an empty
    // ring.
    if (queuedFrames() >= static_cast<size_t>(std::max(primeFrames_, 1))) {
      primed_ = true;
      fadeIn_ = kFadeFrames;
    }
  }
  size_t taken = 0;
  if (primed_) {
    taken = std::min(frames, queuedFrames());
    for (size_t i = 0; i < taken; ++i) {
      const size_t at = static_cast<size_t>((read_ + i) % capacity);
      float l = ring_[at * 2], r = ring_[at * 2 + 1];
      if (fadeIn_ > 0) {
        // Runs from 1 - 96/97, about 0.01, up to 1 - 1/97, about 0.99. fadeIn_ outlives the call,
        // so a fade may span several reads.
        const float g = 1.f - static_cast<float>(fadeIn_) / (kFadeFrames + 1);
        l *= g;
        r *= g;
        --fadeIn_;
      }
      out[2 * i] = l;
      out[2 * i + 1] = r;
    }
    read_ += taken;
    if (taken > 0) {
      lastLeft_ = out[2 * taken - 2];
      lastRight_ = out[2 * taken - 1];
    }
    if (taken < frames) {
      // Counted only when the reader was primed, so waiting in silence for the ring to fill adds
      // nothing.
      ++underruns_;
      primed_ = false;
    }
  }
  // Whatever the ring could not give: the last sample falling to zero, then silence.
  for (size_t i = taken; i < frames; ++i) {
    const size_t n = i - taken + 1;
    const float g = n < kFadeFrames ? 1.f - static_cast<float>(n) / kFadeFrames : 0.f;
    out[2 * i] = lastLeft_ * g;
    out[2 * i + 1] = lastRight_ * g;
  }
  if (taken < frames) {
    // Faded out: the next underrun starts from silence.
    const size_t tail = frames - taken;
    if (tail >= static_cast<size_t>(kFadeFrames)) {
      lastLeft_ = lastRight_ = 0;
    } else {
      // The fall was cut short, so the level reached is kept: after a tail of 40 frames it is 1 -
      // 40/96, about 0.58 of the old one, and a Read that still has nothing falls on from there
      // without a jump.
      lastLeft_ = out[2 * frames - 2];
      lastRight_ = out[2 * frames - 1];
    }
  }
  return taken;
}

}  // namespace eng
