// The game's sounds, synthesised in code (no sound files to download), registered as
// generated assets of the kind "sound" (engine/audio/sound_clip.h). A scene that names one
// gets a clip whose samples are made when first asked for:
//
//   generated/sounds/pop      a bubble popping: a bright knock falling in pitch, 90 ms
//   generated/sounds/coin     a coin reaching the counter: two bell notes, 320 ms
//   generated/sounds/burst    a toy bursting: a noise whoosh over a low thump, 500 ms
//   generated/sounds/hit      an enemy's attack landing on the player: a heavy thud, 300 ms
//   generated/sounds/jump     an enemy's hop taking off: a rising boing, 200 ms
//   generated/sounds/land     an enemy landing: a short low thump, 160 ms
//   generated/sounds/win      a level won: a rising major arpeggio, 1.3 s
//   generated/sounds/lose     a level lost: four falling notes, 1.5 s
//   generated/sounds/click    a button: a tick, 30 ms
//
// Each is mono at 48 kHz, starts and ends at zero and is normalised to its own peak level,
// so the mix needs no per-sound gain. The noise is a fixed generator of its own: the sounds
// are the same on every run and draw nothing from the game's random stream.
#pragma once

#include <memory>
#include <string_view>

#include "engine/audio/sound_clip.h"

namespace sounds {

inline constexpr int kSampleRate = 48000;

// Registers every sound above; once per process, before any scene loads.
void RegisterGameSounds();

// The sound registered under `path` (its samples made when first asked for), or null for
// another path.
std::unique_ptr<eng::SoundClip> Make(std::string_view path);

}  // namespace sounds
