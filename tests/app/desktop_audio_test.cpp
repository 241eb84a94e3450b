// The desktop's sound output through OpenAL itself: on its loopback device, what OpenAL
// renders from the streamed buffers is the mixer's output, sample for sample; without a
// device the game runs silent after one line.
#include "app/desktop_audio.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/log.h"

namespace {

// Builds a 48 kHz test tone that climbs from 200 Hz by 2000 Hz a second while fading to nothing:
// half a second is 24000 samples ending near 1200 Hz. The phase is summed step by step so the
// pitch can change without a jump. Because the wave does not repeat evenly, a comparison at a
// wrong delay would not match.
eng::SoundClip Chirp(float seconds) {
  std::vector<float> s(static_cast<size_t>(seconds * 48000));
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / 48000.f;
    phase += 6.2831853f * (200.f + 2000.f * t) / 48000.f;
    s[i] = 0.7f * std::sin(phase) * (1.f - t / seconds);
  }
  s.front() = 0;
  return eng::SoundClip(48000, std::move(s));
}

struct Recorder : eng::MixTap {
  std::vector<float> samples;
  // A block holds interleaved left and right samples, so it has two floats for each frame.
  void OnBlock(const float* stereo, size_t frames, uint64_t) override {
    samples.insert(samples.end(), stereo, stereo + frames * 2);
  }
};

// Gives the first audible frame, not the float index: a sound at float 7 is in frame 3. A silent
// recording gives the total frame count, which the caller checks for before using the result.
size_t FirstSound(const std::vector<float>& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) > 1e-7f) return i / 2;
  }
  return s.size() / 2;
}

TEST(DesktopAudio, TheLoopbackDeviceRendersExactlyTheMixersOutput) {
  eng::Mixer mixer;
  DesktopAudio audio;
  ASSERT_TRUE(audio.OpenLoopback(mixer)) << "OpenAL Soft's loopback device";
  Recorder tap;
  // The tap is set before the first rendered frame, so both recordings start at the same moment
  // and their offset is the queue's delay alone.
  mixer.SetTap(&tap);
  const eng::SoundClip chirp = Chirp(0.5f), late = Chirp(0.2f);
  std::vector<float> heard;
  std::vector<float> chunk(800 * 2);
  for (int frame = 0; frame < 90; ++frame) {
    if (frame == 10) mixer.Play(chirp, {1.f, 1.f, -0.4f});
    if (frame == 30) mixer.Play(late, {0.6f, 1.5f, 0.8f});
    // The order matters: mix a sixtieth of a second, pass it to OpenAL, then let the device
    // consume as much. At 48 kHz that is 800 frames, which is no whole number of 256-frame
    // buffers. Ninety rounds make 72000 frames, or about 281 buffers.
    mixer.RenderFrame(1.f / 60.f);
    audio.Pump();
    audio.RenderLoopback(chunk.data(), 800);  // the device's clock: 800 frames a game frame
    heard.insert(heard.end(), chunk.begin(), chunk.end());
  }
  EXPECT_GT(audio.buffersQueued(), 100);
  // The same signal, later by what waits in the queue.
  const size_t mixed = FirstSound(tap.samples), played = FirstSound(heard);
  ASSERT_LT(mixed, tap.samples.size() / 2);
  ASSERT_LT(played, heard.size() / 2) << "OpenAL played nothing";
  ASSERT_GE(played, mixed);
  const size_t delay = played - mixed;
  EXPECT_LE(delay, static_cast<size_t>(DesktopAudio::kBuffers * DesktopAudio::kBufferFrames + 800));
  size_t compared = 0;
  double worst = 0;
  // Indices count floats, so the delay in frames is doubled; this also keeps left compared with
  // left. The loop ends where either recording runs out.
  for (size_t i = mixed * 2; i + delay * 2 < heard.size() && i < tap.samples.size(); ++i) {
    worst = std::max(worst, static_cast<double>(std::fabs(heard[i + delay * 2] - tap.samples[i])));
    ++compared;
  }
  // Counts floats, two a frame, so the bound is one second. Sound starts around frame 8000 of
  // 72000, which leaves well over 100000 floats even after the delay.
  EXPECT_GT(compared, 48000u * 2u) << "a second of signal compared";
  EXPECT_LT(worst, 1e-5) << "delay " << delay << " frames";
}

// Iconified: silence at once, nothing queued in the meantime, and after it only what is
// played from then on.
TEST(DesktopAudio, APauseSilencesTheStreamAndResumesWithoutTheBacklog) {
  eng::Mixer mixer;
  DesktopAudio audio;
  ASSERT_TRUE(audio.OpenLoopback(mixer));
  const eng::SoundClip tone = Chirp(3.f);
  std::vector<float> chunk(800 * 2);
  // Runs one game frame through mixer, stream and device, and returns the loudest sample heard in
  // it.
  auto frame = [&] {
    mixer.RenderFrame(1.f / 60.f);
    audio.Pump();
    audio.RenderLoopback(chunk.data(), 800);
    float peak = 0;
    for (float x : chunk) peak = std::max(peak, std::fabs(x));
    return peak;
  };
  mixer.Play(tone);
  float loud = 0;
  // Several frames are needed because the sound first has to pass through the queue. The tone
  // lasts three seconds, so it would still be sounding during the pause if nothing silenced it.
  for (int i = 0; i < 20; ++i) loud = std::max(loud, frame());
  EXPECT_GT(loud, 0.1f);
  audio.SetPaused(true);
  // Exact zero from the first paused frame means that buffers queued before the pause are not
  // heard either.
  for (int i = 0; i < 30; ++i) ASSERT_EQ(frame(), 0.f) << "paused frame " << i;
  // The mixer went on rendering for 30 frames; an empty queue shows that this sound was dropped,
  // not kept for later.
  EXPECT_EQ(mixer.queuedFrames(), 0u);
  // With the tone stopped before resuming, sound in the next ten frames could only be left over
  // from earlier.
  mixer.StopAll();
  audio.SetPaused(false);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(frame(), 0.f) << "the old tone came back";
  mixer.Play(tone);
  // Without the reset, the peak from before the pause would satisfy the check below.
  loud = 0;
  for (int i = 0; i < 10; ++i) loud = std::max(loud, frame());
  EXPECT_GT(loud, 0.1f) << "sound after the pause";
}

TEST(DesktopAudio, WithoutADeviceTheGameRunsSilentAfterOneLine) {
  // Capturing starts before the open, so the count of one line covers the failed open and all the
  // calls made after it.
  eng::ScopedLogCapture log;
  eng::Mixer mixer;
  DesktopAudio audio;
  EXPECT_FALSE(audio.Open(mixer, "bubbleride: no such device"));
  EXPECT_FALSE(audio.open());
  const eng::SoundClip chirp = Chirp(0.1f);
  mixer.Play(chirp);
  for (int i = 0; i < 10; ++i) {
    mixer.RenderFrame(1.f / 60.f);
    audio.Pump();
  }
  audio.SetPaused(true);
  audio.SetPaused(false);
  EXPECT_EQ(audio.buffersQueued(), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.sink().Count(eng::LogLevel::Info,
                             "Sound: no audio device could be opened; the game runs silent"),
            1);
}

// The game's window on a device: OpenAL's silent "null" output, which plays in real time,
// streams the mix frame after frame without a problem.
TEST(DesktopAudio, TheWindowStreamsItsSoundToTheDevice) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xvfb-run is not installed";
  }
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("bubbleride-sound-window-test-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The leak check is switched off because a leak report at exit would make the command's status
  // non-zero. Both output streams go to one file, which the checks below search.
  const std::string command =
      "ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x1024x24' " +
      std::string(BR_BINARY) + " --data-dir " + (dir / "data").string() +
      " --autoplay --frames 240 > " + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (dir / "out.txt");
  std::stringstream text;
  text << std::ifstream(dir / "out.txt").rdbuf();
  const std::string out = text.str();
  EXPECT_NE(out.find("Sound: OpenAL Soft at 48000 Hz, 5 buffers of 256 frames"), std::string::npos)
      << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      out, m, std::regex("Sound: ([0-9]+) buffers streamed, ([0-9]+) frames dropped")))
      << out;
  // Four seconds at 48 kHz in buffers of 256 frames: about 750 of them.
  EXPECT_GT(std::stol(m[1]), 400);
  // OpenAL Soft starts its own messages with "AL lib", so this also catches trouble the game
  // itself does not log.
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
  EXPECT_EQ(out.find("AL lib"), std::string::npos) << out;
}

}  // namespace
