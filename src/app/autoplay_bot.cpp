#include "app/autoplay_bot.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_stage.h"
#include "battle/battle_trigger.h"
#include "battle/enemy_pop_it.h"
#include "battle/pimple.h"
#include "battle/raycast_controll.h"
#include "core/event_aggregator.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "ui/menu_ui.h"

namespace {

using Handler = EventAggregator::Callback<GameEvents::BattleTriggerEnteredEvent>;

// A touch this close to a screen edge is one a person would not make on a pimple.
constexpr float kEdgeMargin = 8.f;

}  // namespace

// ---- TapRhythm -------------------------------------------------------------------------

TapRhythm::TapRhythm(uint32_t seed, float minDelay, float maxDelay)
    : state_(seed ? seed : 1u), minDelay_(minDelay), maxDelay_(maxDelay) {
  rest_ = NextDelay(minDelay_, maxDelay_);
}

int TapRhythm::HoldFrames(float dt) {
  if (!(dt > 0.f)) return 3;
  // n frames of dt hold floor(n dt / step) whole steps at least, wherever the step clock
  // stands when the finger goes down.
  const float needed = 2.f * eng::World::kFixedDeltaTime / dt;
  return std::max(3, static_cast<int>(std::ceil(needed - 1e-4f)));
}

float TapRhythm::NextDelay(float minDelay, float maxDelay) {
  // xorshift32: the bot's own stream, so its timing never shifts the game's random numbers.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  const float unit = static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
  return minDelay + (maxDelay - minDelay) * unit;
}

bool TapRhythm::ReadyIn(float dt) const {
  return heldFrames_ == 0 && rest_ - dt <= 0.f;
}

TapRhythm::Action TapRhythm::Step(float dt, bool hasTarget) {
  if (heldFrames_ > 0) {
    // The frame the finger lifts in is the last frame it is seen: Down + HoldFrames - 1.
    if (++heldFrames_ >= HoldFrames(dt)) {
      heldFrames_ = 0;
      rest_ = NextDelay(minDelay_, maxDelay_);
      return Action::Up;
    }
    return Action::Move;
  }
  if (rest_ > 0.f) rest_ -= dt;
  if (rest_ > 0.f || !hasTarget) return Action::None;
  heldFrames_ = 1;
  return Action::Down;
}

// ---- AutoplayBot -----------------------------------------------------------------------

AutoplayBot& AutoplayBot::Attach(eng::World& world, const Settings& settings) {
  eng::Scene* home = world.scenes().empty() ? nullptr : world.scenes().front().get();
  eng::SceneObject& object =
      home ? home->CreateObject("AutoplayBot") : world.CreateObject("AutoplayBot");
  object.SetSurvivesSceneLoads(true);
  AutoplayBot& bot = object.AddComponent<AutoplayBot>();
  bot.Configure(settings);
  return bot;
}

void AutoplayBot::Configure(const Settings& settings) {
  settings_ = settings;
  rhythm_ = TapRhythm(settings.seed, settings.minDelay, settings.maxDelay);
}

void AutoplayBot::OnCreate() {
  battleTrigger_ = EventAggregator::Connect<GameEvents::BattleTriggerEnteredEvent>(
      Handler::Bind<&AutoplayBot::OnBattleTrigger>(this));
}

void AutoplayBot::OnBattleTrigger(eng::Component* sender,
                                  const GameEvents::BattleTriggerEnteredEvent&) {
  if (BattleTrigger* trigger = dynamic_cast<BattleTrigger*>(sender)) stage_ = trigger->_battleStage;
}

void AutoplayBot::OnFrame() {
  if (settings_.lazy) return;
  // One finger: a press on a panel runs to its end before the battle gets it back, and a
  // tap on a pimple ends before the finger goes to a panel.
  if (fingerOnPanel_) {
    if (++panelHeld_ >= TapRhythm::HoldFrames(world().deltaTime())) {
      world().input().TouchUp(settings_.fingerId, point_);
      fingerOnPanel_ = false;
      panelButton_ = nullptr;
      ++panelPresses_;
    }
    return;
  }
  if (!rhythm_.down() && PanelButton()) {
    PressPanels();
    return;
  }
  PlayBattle();
}

bool AutoplayBot::OverPlayfield(eng::Vec2 screen) const {
  // Where the touch controller picks: the touch surface, not a HUD control above it.
  const RaycastControll* caster = RaycastControll::Instance();
  return caster && caster->OverTouchSurface(screen);
}

bool AutoplayBot::InView(const Pimple& pimple, eng::Vec2& screen) const {
  const eng::Camera* camera = eng::Camera::main();
  if (!camera || !pimple.IsActive() || !pimple.isActiveAndEnabled()) return false;
  const eng::Vec3 at = camera->WorldToScreenPoint(pimple.transform().position());
  const eng::Vec2 size = world().input().screenSize();
  if (!(at.z > 0.f) || at.x < kEdgeMargin || at.y < kEdgeMargin || at.x > size.x - kEdgeMargin ||
      at.y > size.y - kEdgeMargin) {
    return false;
  }
  screen = eng::Vec2{at.x, at.y};
  return true;
}

bool AutoplayBot::Unhidden(const Pimple& pimple, eng::Vec2 screen) const {
  if (!OverPlayfield(screen)) return false;
  const RaycastControll* caster = RaycastControll::Instance();
  const eng::Camera* camera = eng::Camera::main();
  if (!caster || !camera) return true;
  eng::RaycastHit hit;
  const eng::Ray ray = camera->ScreenPointToRay(screen);
  world().physics().SyncQueries(caster->_layerMask);
  return world().physics().Raycast(ray, hit, caster->_rayLength, caster->_layerMask) &&
         hit.transform == &pimple.transform();
}

Pimple* AutoplayBot::FindTarget(eng::Vec2& screen) const {
  const BattleStage* stage = stage_.get();
  const eng::Camera* camera = eng::Camera::main();
  if (!stage || !camera) return nullptr;
  const eng::Vec3 eye = camera->transform().position();
  // The nearest pimple in view first (the nearest enemy is the one about to attack, and a
  // person clears it first); the pick ray is cast only for that one, and the search goes
  // on past it only when it turns out hidden.
  float floor = -1.f;
  for (int tries = 0; tries < 8; ++tries) {
    Pimple* best = nullptr;
    float bestDistance = 0.f;
    eng::Vec2 bestScreen{0.f};
    for (const eng::Ref<EnemyPopIt>& enemy : stage->EnemyPopits()) {
      if (!enemy || enemy->destroyed()) continue;
      for (const eng::Ref<Pimple>& pimple : enemy->Pimples()) {
        eng::Vec2 at;
        if (!pimple || !InView(*pimple, at)) continue;
        const eng::Vec3 d = pimple->transform().position() - eye;
        const float distance = glm::dot(d, d);
        if (distance <= floor || (best && distance >= bestDistance)) continue;
        best = pimple.get();
        bestDistance = distance;
        bestScreen = at;
      }
    }
    if (!best) return nullptr;
    if (Unhidden(*best, bestScreen)) {
      screen = bestScreen;
      return best;
    }
    floor = bestDistance;
  }
  return nullptr;
}

void AutoplayBot::PlayBattle() {
  eng::Input& input = world().input();
  const float dt = world().deltaTime();
  eng::Vec2 screen{0.f};
  // Looking costs ray casts: only when the finger is about to go down.
  Pimple* found = rhythm_.ReadyIn(dt) ? FindTarget(screen) : nullptr;
  switch (rhythm_.Step(dt, found != nullptr)) {
    case TapRhythm::Action::None:
      break;
    case TapRhythm::Action::Down:
      target_ = found;
      point_ = screen;
      input.TouchDown(settings_.fingerId, point_);
      ++taps_;
      break;
    case TapRhythm::Action::Move: {
      // The finger follows the pimple while it is there, and trembles a pixel either way,
      // so the touch reads moved (a stationary touch picks nothing).
      eng::Vec2 follow = point_;
      if (Pimple* p = target_.get(); p && InView(*p, follow)) point_ = follow;
      wobble_ = -wobble_;
      point_.x += static_cast<float>(wobble_);
      input.TouchMove(settings_.fingerId, point_);
      break;
    }
    case TapRhythm::Action::Up:
      input.TouchUp(settings_.fingerId, point_);
      target_ = nullptr;
      break;
  }
}

eng::ui::Button* AutoplayBot::PanelButton() const {
  const MenuUI* menu = MenuUI::Instance();
  if (!menu) return nullptr;
  eng::ui::Button* buttons[] = {menu->winUI ? menu->winUI->button.get() : nullptr,
                                menu->loseUI ? menu->loseUI->button.get() : nullptr};
  for (eng::ui::Button* b : buttons) {
    if (b && b->IsInteractable()) return b;
  }
  return nullptr;
}

void AutoplayBot::PressPanels() {
  eng::ui::Button* button = PanelButton();
  if (!button) {
    panelButton_ = nullptr;
    panelWait_ = -1.f;
    return;
  }
  if (panelButton_.get() != button) {
    // A person reads the panel before pressing on.
    panelButton_ = button;
    panelWait_ = rhythm_.NextDelay(settings_.minPanelPause, settings_.maxPanelPause);
    return;
  }
  panelWait_ -= world().deltaTime();
  if (panelWait_ > 0.f) return;
  const eng::ui::RectTransform* rect = button->GetComponent<eng::ui::RectTransform>();
  if (!rect) return;
  const eng::Vec2 centre = rect->ScreenRect(world().input().screenSize()).center();
  point_ = centre;
  world().input().TouchDown(settings_.fingerId, point_);
  fingerOnPanel_ = true;
  panelHeld_ = 1;
}
