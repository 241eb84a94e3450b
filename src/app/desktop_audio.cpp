#include "app/desktop_audio.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/audio/mixer.h"
#include "engine/log.h"

namespace {

ALCdevice* Device(void* p) {
  return static_cast<ALCdevice*>(p);
}
ALCcontext* Context(void* p) {
  return static_cast<ALCcontext*>(p);
}

// The sound libraries under OpenAL report a missing card on stderr, in many lines of their
// own; the game says it once. Their output is muted while the device opens.
ALCdevice* OpenQuietly(const char* name) {
  std::fflush(stderr);
  const int saved = dup(2);
  const int null = open("/dev/null", O_WRONLY);
  if (saved >= 0 && null >= 0) dup2(null, 2);
  ALCdevice* d = alcOpenDevice(name);
  if (saved >= 0 && null >= 0) dup2(saved, 2);
  if (null >= 0) close(null);
  if (saved >= 0) close(saved);
  return d;
}

void NoDevice() {
  eng::log::Info("Sound: no audio device could be opened; the game runs silent");
}

}  // namespace

DesktopAudio::~DesktopAudio() {
  Release();
}

bool DesktopAudio::Open(eng::Mixer& mixer, const char* device) {
  Release();
  ALCdevice* d = OpenQuietly(device);
  if (!d) {
    NoDevice();
    return false;
  }
  // A 10 ms device period: OpenAL's own mixing adds as little as it can to the latency.
  const ALCint attributes[] = {ALC_FREQUENCY, kSampleRate, ALC_REFRESH, 100, 0};
  ALCcontext* c = alcCreateContext(d, attributes);
  if (!c || !alcMakeContextCurrent(c)) {
    if (c) alcDestroyContext(c);
    alcCloseDevice(d);
    NoDevice();
    return false;
  }
  device_ = d;
  context_ = c;
  mixer.Configure(kSampleRate, kRingFrames, kBuffers * kBufferFrames);
  if (!Start(mixer)) {
    Release();
    NoDevice();
    return false;
  }
  ALCint rate = 0;
  alcGetIntegerv(d, ALC_FREQUENCY, 1, &rate);
  eng::log::Info("Sound: " + std::string(alcGetString(d, ALC_DEVICE_SPECIFIER)) + " at " +
                 std::to_string(rate) + " Hz, " + std::to_string(kBuffers) + " buffers of " +
                 std::to_string(kBufferFrames) + " frames");
  return true;
}

bool DesktopAudio::OpenLoopback(eng::Mixer& mixer) {
  Release();
  ALCdevice* d = alcLoopbackOpenDeviceSOFT(nullptr);
  if (!d) return false;
  const ALCint rate = mixer.sampleRate();
  // Exactly the mixer's samples: no head-related filter, no limiter of OpenAL's own.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               rate,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,
                               ALC_FALSE,
                               0};
  if (!alcIsRenderFormatSupportedSOFT(d, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    alcCloseDevice(d);
    return false;
  }
  ALCcontext* c = alcCreateContext(d, attributes);
  if (!c || !alcMakeContextCurrent(c)) {
    if (c) alcDestroyContext(c);
    alcCloseDevice(d);
    return false;
  }
  device_ = d;
  context_ = c;
  loopback_ = true;
  // The mixer keeps its rate and ring; only the start threshold is this output's.
  mixer.Configure(rate, mixer.ringFrames(), kBuffers * kBufferFrames);
  if (!Start(mixer)) {
    Release();
    return false;
  }
  return true;
}

bool DesktopAudio::Start(eng::Mixer& mixer) {
  if (!alIsExtensionPresent("AL_EXT_FLOAT32")) return false;
  alGetError();
  alGenSources(1, &source_);
  alGenBuffers(kBuffers, buffers_);
  if (alGetError() != AL_NO_ERROR) return false;
  // The mix is already stereo: straight to the left and right speakers, unpositioned.
  alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source_, AL_POSITION, 0.f, 0.f, 0.f);
  alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  alSourcef(source_, AL_GAIN, 1.f);
  mixer_ = &mixer;
  for (int i = 0; i < kBuffers; ++i) idle_[i] = buffers_[i];
  idleCount_ = kBuffers;
  scratch_.assign(static_cast<size_t>(kBufferFrames) * 2, 0.f);
  return true;
}

void DesktopAudio::Queue(unsigned buffer) {
  mixer_->Read(scratch_.data(), kBufferFrames);
  alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, scratch_.data(),
               static_cast<ALsizei>(scratch_.size() * sizeof(float)), mixer_->sampleRate());
  ALuint b = buffer;
  alSourceQueueBuffers(source_, 1, &b);
  ++queued_;
}

void DesktopAudio::Pump() {
  if (!context_ || paused_) return;
  Reclaim();
  const int queued = kBuffers - idleCount_;
  // A stream that is not running waits for a full queue's worth, so that once started it
  // lasts until the next frame; a running one takes whole buffers as the mix fills them.
  if (queued == 0 &&
      mixer_->queuedFrames() < static_cast<size_t>(kBuffers) * static_cast<size_t>(kBufferFrames)) {
    return;
  }
  while (idleCount_ > 0 && mixer_->queuedFrames() >= static_cast<size_t>(kBufferFrames)) {
    Queue(idle_[--idleCount_]);
  }
  ALint state = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING && idleCount_ < kBuffers) alSourcePlay(source_);
}

void DesktopAudio::Reclaim() {
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0 && idleCount_ < kBuffers; --processed) {
    ALuint b = 0;
    alSourceUnqueueBuffers(source_, 1, &b);
    idle_[idleCount_++] = b;
  }
}

void DesktopAudio::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  if (mixer_) mixer_->SetOutputPaused(paused);
  if (!context_ || !paused) return;
  // Stopped rather than paused: what was queued is stale by the time the window returns.
  alSourceStop(source_);
  Reclaim();
}

void DesktopAudio::RenderLoopback(float* out, int frames) {
  if (context_) alcRenderSamplesSOFT(Device(device_), out, frames);
}

void DesktopAudio::Release() {
  if (context_ && mixer_ && !loopback_) {
    eng::log::Info("Sound: " + std::to_string(queued_) + " buffers streamed, " +
                   std::to_string(mixer_->droppedFrames()) + " frames dropped");
  }
  if (context_) {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBuffers, buffers_);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context_));
    context_ = nullptr;
  }
  if (device_) {
    alcCloseDevice(Device(device_));
    device_ = nullptr;
  }
  source_ = 0;
  idleCount_ = 0;
  loopback_ = false;
  mixer_ = nullptr;
  queued_ = 0;
}
