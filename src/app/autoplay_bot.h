// The autoplay bot: plays the game as a person with one finger would, through the same raw
// input a frontend feeds (Input::TouchDown / TouchMove / TouchUp), so every touch takes the
// real road: the UI event system, the touch ray casting in the next physics steps, the pop.
// It is added at run time by the frontends (headless, demo, tests); no shipped scene holds
// it, and the game's own logic never looks at it.
//
// What it sees. The battle that runs now is the stage of the last battle trigger the rig
// entered. Each frame the bot looks at that stage's enemies' active pimples as a person
// looks at the screen: a pimple counts when the main camera sees it in front, inside the
// screen, over the touch surface (not under a HUD control, which a person would not press by
// mistake) and not hidden behind another pick target. It taps the nearest one.
//
// How it taps (TapRhythm). A tap goes down, follows the pimple with small moves every frame,
// and lifts after HoldFrames(dt) frames. Input is sampled once per frame while physics
// runs at 50 steps a second, so some frames run no physics step and handle no touch; the
// hold is long enough that at least two steps see the finger in a picking phase (began,
// moved or ended: the moves keep it from reading stationary). Between two taps the finger
// rests for a seeded random delay, and it never goes down without a target.
//
// Result panels. When the win panel's button (or the lose panel's) is interactable, the bot
// waits a short seeded pause, then taps the middle of the button's screen rectangle, so the
// next level starts as it does for a player: the click on release.
//
// Lazy mode never touches the screen at all: its levels are lost at the first stage.
#pragma once

#include <cstdint>

#include "core/game_events.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/tracked.h"

class BattleStage;
class Pimple;

namespace eng {
class World;
namespace ui {
class Button;
}
}  // namespace eng

// The timing of the bot's finger, apart from the world so that its rules can be checked
// alone. One call per frame says what the finger does at the end of that frame.
class TapRhythm {
 public:
  enum class Action { None, Down, Move, Up };

  // Delays between taps are drawn from [minDelay, maxDelay] seconds by a stream of `seed`;
  // the first tap waits one such delay too (a person looks before touching).
  TapRhythm(uint32_t seed, float minDelay, float maxDelay);

  // Frames a tap stays down at frame time `dt`, counting the frame it goes down in and the
  // frame it lifts in: at least 3, and enough that two physics steps fall inside.
  static int HoldFrames(float dt);

  // One frame of `dt` seconds. `hasTarget`: something worth touching is in view now. Down
  // only after the rest delay and with a target; then Move every frame of the hold, then Up.
  Action Step(float dt, bool hasTarget);

  bool down() const { return heldFrames_ > 0; }
  // Whether the next Step of `dt` would go down if it had a target.
  bool ReadyIn(float dt) const;
  // The rest the finger takes now before it may go down again, seconds.
  float restLeft() const { return rest_; }
  // Draws the next delay from the stream (also used for the panel pause).
  float NextDelay(float minDelay, float maxDelay);

 private:
  uint32_t state_;
  float minDelay_;
  float maxDelay_;
  float rest_;
  int heldFrames_ = 0;  // frames since Down, 0 while up
};

class AutoplayBot : public eng::Component {
  BR_COMPONENT(AutoplayBot)

 public:
  struct Settings {
    uint32_t seed = 7;
    bool lazy = false;
    float minDelay = 0.15f;  // seconds between two taps
    float maxDelay = 0.4f;
    float minPanelPause = 0.6f;  // seconds from a panel's button turning on to its press
    float maxPanelPause = 1.2f;
    int fingerId = 1;
  };

  // A new object in the active scene carrying a bot with `settings`; it survives scene loads.
  static AutoplayBot& Attach(eng::World& world, const Settings& settings);

  // Call before its first frame; a later call restarts the rhythm.
  void Configure(const Settings& settings);
  const Settings& settings() const { return settings_; }

  int taps() const { return taps_; }                  // pimple taps made
  int panelPresses() const { return panelPresses_; }  // result-panel buttons pressed

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  void OnBattleTrigger(eng::Component* sender, const GameEvents::BattleTriggerEnteredEvent& e);
  // The pimple to tap now and its screen point, or null.
  Pimple* FindTarget(eng::Vec2& screen) const;
  // In front of the camera and inside the screen, at `screen`.
  bool InView(const Pimple& pimple, eng::Vec2& screen) const;
  // Over the touch surface, and the first thing the pick ray meets there.
  bool Unhidden(const Pimple& pimple, eng::Vec2 screen) const;
  // Whether a touch at `screen` lands on the touch surface rather than a HUD control.
  bool OverPlayfield(eng::Vec2 screen) const;
  // The interactable button of a shown result panel, or null.
  eng::ui::Button* PanelButton() const;
  void PlayBattle();
  void PressPanels();

  Settings settings_;
  eng::Connection battleTrigger_;  // to the hub's BattleTriggerEnteredEvent
  TapRhythm rhythm_{7, 0.15f, 0.4f};
  eng::Ref<BattleStage> stage_;  // the battle running now
  eng::Ref<Pimple> target_;      // what the finger is on
  eng::Vec2 point_{0.f};         // where the finger is
  int wobble_ = 1;
  // Panel press: the pause left, and the frames the press has been down (0: up).
  eng::Ref<eng::ui::Button> panelButton_;
  float panelWait_ = -1.f;
  int panelHeld_ = 0;
  bool fingerOnPanel_ = false;
  int taps_ = 0;
  int panelPresses_ = 0;
};
