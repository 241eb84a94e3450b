// The desktop's sound output: the mixer's ring (engine/audio/mixer.h) streamed to an OpenAL
// device through a few small queued buffers, pumped on the main thread after every frame.
//
// Buffers: kBuffers of kBufferFrames stereo float frames (5 x 256 at 48 kHz: 26.7 ms queued at
// most). Only whole buffers are queued, so the mixer's reader never runs dry; a stream that
// stopped (at the start, after a pause, after a stall longer than the queue) waits until the
// ring holds a full queue's worth, then starts. The ring holds kRingFrames (2048, 42.7 ms)
// before the oldest frames are dropped. A pop picked in frame N is mixed at the end of frame
// N, pumped at once, and reaches the device behind the queued buffers and the remainder of
// the ring (under one buffer, in the steady state).
//
// No device (none there, or the one named cannot be opened): one information line, "Sound:
// no audio device could be opened; the game runs silent", and every call does nothing. The
// game runs the same either way; the mixer goes on mixing into its ring.
//
// When it closes, one more line: "Sound: N buffers streamed, M frames dropped".
//
// Pause (the window iconified): the source stops and its queue is dropped, the mixer's output
// pauses (engine/audio/mixer.h); on resume the stream starts again from fresh samples.
//
// A loopback device (OpenLoopback) renders on demand instead of to a sound card: the
// samples OpenAL makes from the queued buffers, for a test of the whole path.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {
class Mixer;
}

class DesktopAudio {
 public:
  static constexpr int kBuffers = 5;
  static constexpr int kBufferFrames = 256;
  static constexpr int kRingFrames = 2048;
  static constexpr int kSampleRate = 48000;

  DesktopAudio() = default;
  ~DesktopAudio();
  DesktopAudio(const DesktopAudio&) = delete;
  DesktopAudio& operator=(const DesktopAudio&) = delete;

  // Opens the device named `device` (null: the system's default) and configures `mixer` for
  // it. False, after the one log line, when there is no device.
  bool Open(eng::Mixer& mixer, const char* device = nullptr);
  // Opens OpenAL's loopback device at the mixer's rate, stereo float. False when the
  // library cannot (no loopback extension).
  bool OpenLoopback(eng::Mixer& mixer);
  bool open() const { return context_ != nullptr; }

  // After every frame: refills the buffers OpenAL has played and keeps the source playing.
  void Pump();
  void SetPaused(bool paused);

  // Loopback only: renders `frames` stereo frames of what OpenAL plays into `out`.
  void RenderLoopback(float* out, int frames);

  // Buffers handed to OpenAL since Open.
  long buffersQueued() const { return queued_; }

 private:
  bool Start(eng::Mixer& mixer);
  void Queue(unsigned buffer);
  // Takes the buffers OpenAL has played back.
  void Reclaim();
  void Release();

  eng::Mixer* mixer_ = nullptr;
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  unsigned source_ = 0;
  unsigned buffers_[kBuffers] = {};
  unsigned idle_[kBuffers] = {};  // not queued: free for the next samples
  int idleCount_ = 0;
  std::vector<float> scratch_;
  bool paused_ = false;
  bool loopback_ = false;
  long queued_ = 0;
};
