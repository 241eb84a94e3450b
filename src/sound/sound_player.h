// The game's sound cues: one component in the main scene that listens where the game already
// announces its moments and plays the matching sound on the world's mixer
// (engine/audio/mixer.h) in the same frame, so a sound starts with its haptic tap or event:
//
//   pop         PimpleTouchedEvent from an active pimple: every post is one pop (two picks
//               in one physics step, two pops); pitch drawn from the game's random stream
//               between popPitchMin and popPitchMax, panned by the pimple's place on screen
//   coin        CoinAddedEvent (a coin reached the counter); the k-th coin of one frame at
//               gain 1/k, so a ring of coins arriving together chimes without a roar
//   win, lose   GameC.OnLevelEnd; the lose sting once per level, though a lost level is
//               lost again on every further attack
//   click       every button click the UI event system delivers
//   jump, land, hit
//               the enemies' clip events "Jump", "Landed" and "AngryJumpLanded" (a hop's
//               take-off, its landing, an attack landing on the player)
//   burst       EnemyDeathBurstEvent, a step of the enemy's death effect (battle/popit_death.h)
//
// Making the sounds: the clips come from the scene unmade (content/game_sounds.h); from the
// second frame on, each frame makes the next of the nine still to be made, the short ones
// first, so the first frame goes out sooner and no sound is made at the moment it is first
// heard.
//
// The player's SoundEnabled setting is the mixer's switch: applied when this is created and
// on every change, so switching it off silences the mix at once.
//
// Designer fields: the nine sounds (assets of the kind "sound", content/game_sounds.h), the
// pop's pitch range and how far a pop pans at the screen's edge (0 none, 1 fully).
#pragma once

#include <cstdint>

#include "core/singleton.h"
#include "engine/audio/sound_clip.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/event.h"
#include "engine/tracked.h"

namespace eng {
class Animator;
struct ClipEvent;
struct SoundParams;
namespace ui {
class Button;
}
}  // namespace eng
namespace GameEvents {
struct PimpleTouchedEvent;
struct CoinAddedEvent;
struct EnemyDeathBurstEvent;
}  // namespace GameEvents

class SoundPlayer : public eng::Component {
  BR_COMPONENT(SoundPlayer)

 public:
  eng::AssetRef<eng::SoundClip> pop, coin, burst, hit, jump, land, win, lose, click;
  float popPitchMin = 0.85f;
  float popPitchMax = 1.2f;
  float popPan = 0.6f;

  static void DescribeFields(eng::Fields<SoundPlayer>& f) {
    f.Add<&SoundPlayer::pop>("pop")
        .Add<&SoundPlayer::coin>("coin")
        .Add<&SoundPlayer::burst>("burst")
        .Add<&SoundPlayer::hit>("hit")
        .Add<&SoundPlayer::jump>("jump")
        .Add<&SoundPlayer::land>("land")
        .Add<&SoundPlayer::win>("win")
        .Add<&SoundPlayer::lose>("lose")
        .Add<&SoundPlayer::click>("click")
        .Add<&SoundPlayer::popPitchMin>("popPitchMin")
        .Add<&SoundPlayer::popPitchMax>("popPitchMax")
        .Add<&SoundPlayer::popPan>("popPan");
  }

  // The first player created; null when there is none.
  static SoundPlayer* Instance() { return RegisteredInstance<SoundPlayer>(); }
  // The toy's burst; nothing without a player.

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Play(const eng::SoundClip* clip, float pitch = 1.f, float pan = 0.f, float gain = 1.f);
  // -popPan .. popPan by where `position` is on the screen.
  float PanOf(const eng::Vec3& position) const;

  void OnSoundEnabled(bool enabled);
  void OnLevelStart(int level);
  void OnLevelEnd(bool win);
  void OnPimpleTouched(eng::Component* sender, const GameEvents::PimpleTouchedEvent&);
  void OnCoinAdded(eng::Component* sender, const GameEvents::CoinAddedEvent&);
  void OnDeathBurst(eng::Component* sender, const GameEvents::EnemyDeathBurstEvent&);
  void OnButtonClick(eng::ui::Button& button);
  void OnClipEvent(const eng::Animator& animator, const eng::ClipEvent& event);

  // Every source it listens to, left when the player goes.
  eng::Connection soundSetting_;
  eng::Connection levelStart_;
  eng::Connection levelEnd_;
  eng::Connection pimpleTouched_;
  eng::Connection coinAdded_;
  eng::Connection deathBurst_;
  eng::Connection click_;
  eng::Connection clipEvent_;
  bool _loseHeard = false;  // the lose sting played since the last level start
  uint64_t _coinFrame = 0;  // the frame of the last coin, and coins before it in that frame
  int _coinsInFrame = 0;
  int _framesSeen = 0;    // OnFrame calls until every sound is made
  bool _allMade = false;  // every sound's samples are made
};
