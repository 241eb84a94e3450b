#include "app/web_audio.h"

#include <emscripten.h>

#include <vector>

#include "engine/audio/mixer.h"
#include "engine/log.h"

namespace {

struct State {
  eng::Mixer* mixer = nullptr;
  std::vector<float> pulled;  // interleaved stereo, one processor buffer
  bool running = false;
  bool hidden = false;
  bool contextLost = false;
  double framesPulled = 0;
};
State state;

void Apply() {
  if (state.mixer)
    state.mixer->SetOutputPaused(!state.running || state.hidden || state.contextLost);
}

}  // namespace

// The page's brAudio.open makes the context and the processor; the processor calls back with
// its two channel arrays, filled here from the heap.
EM_JS(int, br_audio_open, (int frames), {
  var audio = window['brAudio'];
  if (!audio) return 0;
  return audio['open'](
             frames,
             function(left, right, n) {
               var p = Module['_br_audio_pull'](n) >> 2;
               for (var i = 0; i < n; i++) {
                 left[i] = p ? HEAPF32[p + 2 * i] : 0;
                 right[i] = p ? HEAPF32[p + 2 * i + 1] : 0;
               }
             },
             function(running) { Module['_br_audio_running'](running ? 1 : 0); }) |
         0;
});

extern "C" {

// The next `frames` of the mix, interleaved; null when there is no mixer.
EMSCRIPTEN_KEEPALIVE float* br_audio_pull(int frames) {
  if (!state.mixer || frames <= 0) return nullptr;
  const size_t n = static_cast<size_t>(frames);
  if (state.pulled.size() < n * 2) state.pulled.resize(n * 2);
  state.mixer->Read(state.pulled.data(), n);
  state.framesPulled += frames;
  return state.pulled.data();
}

EMSCRIPTEN_KEEPALIVE void br_audio_running(int running) {
  state.running = running != 0;
  Apply();
}

}  // extern "C"

namespace web_audio {

bool Open(eng::Mixer& mixer) {
  const int rate = br_audio_open(kProcessorFrames);
  if (rate <= 0) {
    eng::log::Info("Sound: this browser has no Web Audio; the game runs silent");
    return false;
  }
  mixer.Configure(rate, kRingFrames, kPrimeFrames);
  state.mixer = &mixer;
  state.pulled.assign(static_cast<size_t>(kProcessorFrames) * 2, 0.f);
  Apply();
  eng::log::Info("Sound: Web Audio at " + std::to_string(rate) + " Hz, " +
                 std::to_string(kProcessorFrames) + "-frame processor");
  return true;
}

double Figure(int what) {
  const eng::Mixer* m = state.mixer;
  if (!m) return -1;
  switch (what) {
    case 0:
      return m->sampleRate();
    case 1:
      return static_cast<double>(m->voiceStarts());
    case 2:
      return state.framesPulled;
    case 3:
      return static_cast<double>(m->underruns());
    default:
      return m->outputPaused() ? 1 : 0;
  }
}

void SetHidden(bool hidden) {
  state.hidden = hidden;
  Apply();
}

void SetContextLost(bool lost) {
  state.contextLost = lost;
  Apply();
}

}  // namespace web_audio
