// Records the mixer's output to a WAV file (16-bit PCM, stereo, the mixer's rate): what a
// run sounded like, frame for frame, for listening and for sox (`sox FILE -n stat`). Used by
// `--wav FILE` and by tests.
//
// Attached as the mixer's tap (engine/audio/mixer.h) from Open to Close; the file's sizes
// are written at Close (and by the destructor).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/audio/mixer.h"

class WavRecorder final : public eng::MixTap {
 public:
  WavRecorder() = default;
  ~WavRecorder() override { Close(); }
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;

  // Starts recording `mixer` into `path`. False with `error` set when the file cannot be made.
  bool Open(const std::filesystem::path& path, eng::Mixer& mixer, std::string& error);
  // Finishes the file and detaches. False when a write failed.
  bool Close();

  void OnBlock(const float* stereo, size_t frames, uint64_t first) override;

 private:
  std::FILE* file_ = nullptr;
  eng::Mixer* mixer_ = nullptr;
  uint64_t frames_ = 0;
  bool failed_ = false;
};
