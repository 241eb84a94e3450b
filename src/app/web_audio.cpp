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
  bool paused = false;
  double framesPulled = 0;
};
State state;

void Apply() {
  if (state.mixer)
    state.mixer->SetOutputPaused(!state.running || state.hidden || state.contextLost ||
                                 state.paused);
}

}  // namespace

// The page's side: the context, suspended until the first touch, click or key (the events
// that count as a gesture everywhere; a touchstart does not, in some browsers) and while the
// page is hidden; the processor, filled from the heap. window.brAudio tells the context's
// state and the browser's own output latency in seconds (the browser test reads them).
// Returns the context's rate, 0 without one.
// clang-format off
EM_JS(int, br_audio_open, (int frames), {
  var Context = window['AudioContext'] || window['webkitAudioContext'];
  if (!Context) return 0;
  var ctx;
  try {
    ctx = new Context({'latencyHint': 'interactive'});
  } catch (e) {
    return 0;
  }
  var touched = false;
  function resume() {
    if (ctx.state != 'running' && document.visibilityState != 'hidden') {
      ctx.resume().catch(function() {});
    }
  }
  var node = ctx.createScriptProcessor(frames, 0, 2);
  node.onaudioprocess = function(e) {
    var b = e.outputBuffer, left = b.getChannelData(0), right = b.getChannelData(1);
    var n = b.length, p = Module['_br_audio_pull'](n) >> 2;
    for (var i = 0; i < n; i++) {
      left[i] = p ? HEAPF32[p + 2 * i] : 0;
      right[i] = p ? HEAPF32[p + 2 * i + 1] : 0;
    }
  };
  node.connect(ctx.destination);
  ctx.onstatechange = function() { Module['_br_audio_running'](ctx.state == 'running' ? 1 : 0); };
  ['touchend', 'mousedown', 'keydown'].forEach(function(t) {
    window.addEventListener(t, function() {
      touched = true;
      resume();
    }, true);
  });
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState == 'hidden') {
      ctx.suspend().catch(function() {});
    } else if (touched) {
      resume();
    }
  });
  window['brAudio'] = {
    'state': function() { return ctx.state; },
    'latency': function() { return (ctx['baseLatency'] || 0) + (ctx['outputLatency'] || 0); }
  };
  return ctx.sampleRate;
});
// clang-format on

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

EM_JS(int, br_audio_running_now, (),
      { return window['brAudio'] && window['brAudio']['state']() == 'running' ? 1 : 0; });

namespace web_audio {

bool Open(eng::Mixer& mixer) {
  const int rate = br_audio_open(kProcessorFrames);
  if (rate <= 0) {
    eng::log::Info("Sound: this browser has no Web Audio; the game runs silent");
    return false;
  }
  mixer.Configure(rate, kRingFrames, kPrimeFrames);
  state.mixer = &mixer;
  state.running = br_audio_running_now();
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
    case 5:
      return static_cast<double>(m->queuedFrames());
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

void SetPaused(bool paused) {
  state.paused = paused;
  Apply();
}

}  // namespace web_audio
