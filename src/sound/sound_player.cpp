/*
 * Turns game, interface and animation events into sounds on the world's mixer. The sound setting
 * is connected and applied at creation, while the event sources are connected at the first frame.
 * From the second frame on, OnFrame prepares the clips one at a time until a pass finds nothing
 * left to make. The handlers choose a clip and, where it matters, its pitch, pan or gain, and all
 * of them go through Play, which ignores a missing clip.
 */
#include "sound/sound_player.h"

#include <algorithm>

#include "battle/pimple.h"
#include "core/event_aggregator.h"
#include "core/game_events.h"
#include "core/save_load_system.h"
#include "engine/animator.h"
#include "engine/audio/mixer.h"
#include "engine/camera.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/world.h"
#include "game/game_c.h"

namespace {
using TouchCallback = EventAggregator::Callback<GameEvents::PimpleTouchedEvent>;
using CoinCallback = EventAggregator::Callback<GameEvents::CoinAddedEvent>;
using BurstCallback = EventAggregator::Callback<GameEvents::EnemyDeathBurstEvent>;
using ClickHandler = eng::Delegate<void(eng::ui::Button&)>;
using ClipHandler = eng::Delegate<void(const eng::Animator&, const eng::ClipEvent&)>;
using BoolHandler = eng::Delegate<void(bool)>;
using IntHandler = eng::Delegate<void(int)>;
}  // namespace

void SoundPlayer::OnDeathBurst(eng::Component*, const GameEvents::EnemyDeathBurstEvent&) {
  Play(burst.get());
}

void SoundPlayer::OnCreate() {
  RegisterFirstInstance(this);
  // The save system is created first: the setting is known from here on.
  if (SaveLoadSystem* saves = SaveLoadSystem::Instance(); saves && saves->Data()) {
    StoredValue<bool>& setting = saves->Data()->Settings.SoundEnabled;
    soundSetting_ =
        setting.OnValueChanged.Connect(BoolHandler::Bind<&SoundPlayer::OnSoundEnabled>(this));
    // The present value is applied directly as well as connected, so the mixer need not wait for a
    // change. Without save data the mixer keeps its own state.
    OnSoundEnabled(setting.Value());
  }
}

void SoundPlayer::OnFirstFrame() {
  // Without a game controller only the win and lose sounds are lost; the other connections below
  // do not depend on it.
  if (GameC* game = GameC::Instance()) {
    levelStart_ = game->OnLevelStart.Connect(IntHandler::Bind<&SoundPlayer::OnLevelStart>(this));
    levelEnd_ = game->OnLevelEnd.Connect(BoolHandler::Bind<&SoundPlayer::OnLevelEnd>(this));
  }
  pimpleTouched_ = EventAggregator::Connect<GameEvents::PimpleTouchedEvent>(
      TouchCallback::Bind<&SoundPlayer::OnPimpleTouched>(this));
  coinAdded_ = EventAggregator::Connect<GameEvents::CoinAddedEvent>(
      CoinCallback::Bind<&SoundPlayer::OnCoinAdded>(this));
  deathBurst_ = EventAggregator::Connect<GameEvents::EnemyDeathBurstEvent>(
      BurstCallback::Bind<&SoundPlayer::OnDeathBurst>(this));
  click_ =
      world().eventSystem().onClick.Connect(ClickHandler::Bind<&SoundPlayer::OnButtonClick>(this));
  clipEvent_ =
      world().animators().onClipEvent.Connect(ClipHandler::Bind<&SoundPlayer::OnClipEvent>(this));
}

void SoundPlayer::OnFrame() {
  if (_allMade) return;
  if (++_framesSeen < 2) return;  // not in the first frame
  // Shortest first: the sounds heard soonest and most often.
  for (const eng::AssetRef<eng::SoundClip>* ref :
       {&click, &pop, &land, &jump, &hit, &coin, &burst, &win, &lose}) {
    // Make() returning true ends this frame's work, so the cost is spread over frames. Each pass
    // starts again from the head of the list, passing over unassigned sounds and those whose
    // Make() returns false.
    if (const eng::SoundClip* clip = ref->get(); clip && clip->Make()) return;
  }
  _allMade = true;
}

void SoundPlayer::Play(const eng::SoundClip* clip, float pitch, float pan, float gain) {
  if (!clip) return;
  eng::SoundParams params;
  params.gain = gain;
  params.pitch = pitch;
  params.pan = pan;
  world().audio().Play(*clip, params);
}

float SoundPlayer::PanOf(const eng::Vec3& position) const {
  const eng::Camera* camera = eng::Camera::main();
  const float width = world().input().screenSize().x;
  if (!camera || width <= 0.f) return 0.f;
  const eng::Vec3 at = camera->WorldToScreenPoint(position);
  // A point behind the camera has no meaningful place on screen, so it sounds from the centre.
  if (at.z <= 0.f) return 0.f;
  // A point a quarter of the way across gives 0.25 * 2 - 1 = -0.5, which a popPan of 0.6 turns
  // into -0.3. Points off the screen are held at the edge's pan.
  return std::clamp(at.x / width * 2.f - 1.f, -1.f, 1.f) * popPan;
}

void SoundPlayer::OnSoundEnabled(bool enabled) {
  world().audio().SetEnabled(enabled);
}

void SoundPlayer::OnLevelStart(int) {
  _loseHeard = false;
}

void SoundPlayer::OnLevelEnd(bool won) {
  if (won) {
    Play(win.get());
  } else if (!_loseHeard) {
    // Stays set until OnLevelStart clears it, so repeated losses in one level are silent after the
    // first.
    _loseHeard = true;
    Play(lose.get());
  }
}

void SoundPlayer::OnPimpleTouched(eng::Component* sender, const GameEvents::PimpleTouchedEvent&) {
  // Heard before the enemies (this subscribed at the game's first frame), so the pimple
  // still reads active: the picks of popped ones are not posted at all.
  const Pimple* pimple = dynamic_cast<const Pimple*>(sender);
  if (!pimple || !pimple->IsActive()) return;
  // Drawn after the checks, so an ignored touch does not advance the shared random stream.
  const float pitch = eng::Random::Range(popPitchMin, popPitchMax);
  Play(pop.get(), pitch, PanOf(pimple->transform().position()));
}

void SoundPlayer::OnCoinAdded(eng::Component*, const GameEvents::CoinAddedEvent&) {
  // A ring of coins lands in one frame: the same chime n times over would only be louder,
  // so each further one of the frame is quieter (1, 1/2, 1/3, ...).
  const uint64_t frame = world().frameCount();
  // Three coins in one frame count 0, 1, 2, and their gains add up to about 1.83 instead of 3. The
  // first coin of another frame starts again at full gain.
  _coinsInFrame = frame == _coinFrame ? _coinsInFrame + 1 : 0;
  _coinFrame = frame;
  Play(coin.get(), 1.f, 0.f, 1.f / static_cast<float>(_coinsInFrame + 1));
}

void SoundPlayer::OnButtonClick(eng::ui::Button&) {
  Play(click.get());
}

void SoundPlayer::OnClipEvent(const eng::Animator& animator, const eng::ClipEvent& event) {
  // Other event names, and sounds left unassigned, give null and are passed over before any pan is
  // worked out.
  const eng::SoundClip* clip = event.function == "Jump"              ? jump.get()
                               : event.function == "Landed"          ? land.get()
                               : event.function == "AngryJumpLanded" ? hit.get()
                                                                     : nullptr;
  if (clip) Play(clip, 1.f, PanOf(animator.transform().position()));
}
