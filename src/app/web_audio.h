// The browser's sound output: a Web Audio context (its JavaScript lives in web_audio.cpp, in
// the engine's module) with a ScriptProcessorNode on the main thread that pulls the mixer's
// ring (engine/audio/mixer.h) 1024 frames at a time.
//
// Why a ScriptProcessorNode: the engine's emscripten has no audio-worklet support, and a
// worklet runs on the audio thread, which cannot read the wasm heap without shared memory
// (and so cross-origin isolation headers the page cannot count on); posting blocks to it by
// message would add a hop and its own queue. The processor runs on the main thread, where
// the mixer lives, and copies straight from the heap; the cost is a larger buffer.
//
// Buffers: the processor's 1024 frames (21.3 ms at 48 kHz), a ring primed at 1536 frames
// (32 ms) so that a frame of the game (800 frames at 60 fps) arrives before the next pull,
// holding at most 3072 (64 ms): when a busy main thread makes the browser skip pulls, the
// oldest frames go rather than the sound falling further behind.
//
// The context starts suspended, as browsers require, and runs from the first touch, click
// or key press; it is suspended while the page is hidden. The mixer's output pauses
// whenever the context is not running, the page is hidden, the game is paused (sideways) or the
// WebGL context is lost, and comes back from fresh samples.
//
// No Web Audio: one information line, "Sound: this browser has no Web Audio; the game runs
// silent", and the mixer mixes into its ring unheard.
#pragma once

namespace eng {
class Mixer;
}

namespace web_audio {

inline constexpr int kProcessorFrames = 1024;
inline constexpr int kRingFrames = 3072;
inline constexpr int kPrimeFrames = 1536;

// Makes the page's context and configures `mixer` for its rate. False, after the one log
// line, without Web Audio.
bool Open(eng::Mixer& mixer);
void SetHidden(bool hidden);
// For the browser test: 0 the output rate, 1 voices started, 2 frames pulled by the page,
// 3 underruns, 4 whether the output is paused (1) or not (0), 5 frames waiting in the ring;
// -1 without Web Audio.
double Figure(int what);
void SetContextLost(bool lost);
// The game paused by the page (a phone held sideways).
void SetPaused(bool paused);

}  // namespace web_audio
