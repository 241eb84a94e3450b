/*
 * Streams the mixer's float blocks to disk as 16-bit samples behind a fixed-size header. Open
 * writes that header for zero frames, then attaches the tap; OnBlock appends samples and counts
 * frames; Close detaches, seeks back and rewrites the header with the final count. Write failures
 * gather in one flag, which Close reports.
 */
#include "app/wav_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Lowest byte first whatever the host's order, as RIFF needs: 0x01020304 is stored as 04 03 02 01.
void Put32(unsigned char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* at, uint16_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

// The 44-byte header of a 16-bit stereo PCM file holding `frames` frames.
void Header(unsigned char* h, int rate, uint64_t frames) {
  // Four bytes a frame, capped so that 36 + data below still fits in 32 bits.
  const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xFFFFFFFFu - 36));
  std::copy_n("RIFF", 4, h);
  Put32(h + 4, 36 + data);
  std::copy_n("WAVEfmt ", 8, h + 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, static_cast<uint32_t>(rate));
  Put32(h + 28, static_cast<uint32_t>(rate) * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::copy_n("data", 4, h + 36);
  Put32(h + 40, data);
}

}  // namespace

bool WavRecorder::Open(const std::filesystem::path& path, eng::Mixer& mixer, std::string& error) {
  Close();
  file_ = std::fopen(path.string().c_str(), "wb");
  if (!file_) {
    error = "cannot write the sound file " + path.string();
    return false;
  }
  unsigned char header[44];
  Header(header, mixer.sampleRate(), 0);
  failed_ = std::fwrite(header, 1, sizeof header, file_) != sizeof header;
  frames_ = 0;
  mixer_ = &mixer;
  mixer.SetTap(this);
  return true;
}

void WavRecorder::OnBlock(const float* stereo, size_t frames, uint64_t) {
  if (!file_) return;
  unsigned char chunk[512 * 4];
  for (size_t i = 0; i < frames;) {
    const size_t n = std::min<size_t>(frames - i, 512);
    for (size_t k = 0; k < n * 2; ++k) {
      // Beyond full scale the 16-bit cast could not hold the value, hence the clamp; 0.5 becomes
      // 16384.
      const float x = std::clamp(stereo[(i * 2) + k], -1.f, 1.f);
      Put16(chunk + k * 2, static_cast<uint16_t>(static_cast<int16_t>(std::lround(x * 32767.f))));
    }
    failed_ |= std::fwrite(chunk, 4, n, file_) != n;
    i += n;
  }
  frames_ += frames;
}

bool WavRecorder::Close() {
  // With no file open, a repeated call just returns the last outcome, true at first.
  if (!file_) return !failed_;
  if (mixer_) mixer_->SetTap(nullptr);
  unsigned char header[44];
  Header(header, mixer_ ? mixer_->sampleRate() : 48000, frames_);
  failed_ |= std::fseek(file_, 0, SEEK_SET) != 0;
  failed_ |= std::fwrite(header, 1, sizeof header, file_) != sizeof header;
  failed_ |= std::fclose(file_) != 0;
  file_ = nullptr;
  mixer_ = nullptr;
  return !failed_;
}
