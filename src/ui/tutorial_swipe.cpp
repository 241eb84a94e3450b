/*
 * Repeats a swipe animation on the hand image until a level end, a screen touch or the start of a
 * level other than 0 hides the object. Deactivating the object leads to OnDisable, which drops the
 * three connections. Play starts the repeating routine; each SwipeCycle chains two eased lerps of
 * half the period, and both write pivot and alpha through Place.
 */
#include "ui/tutorial_swipe.h"

#include "core/event_aggregator.h"
#include "core/extensions.h"
#include "game/game_c.h"

namespace Morvek::UI {

namespace {
using LevelHandler = eng::Delegate<void(int)>;
using EndHandler = eng::Delegate<void(bool)>;
using TouchHandler = EventAggregator::Callback<GameEvents::OnFirstScreenTouchEvent>;

// The two overloads of DisableTutoral, named for binding.
constexpr void (Tutorial_Swipe::*kDisableOnEnd)(bool) = &Tutorial_Swipe::DisableTutoral;
constexpr void (Tutorial_Swipe::*kDisableOnTouch)(
    eng::Component*, const GameEvents::OnFirstScreenTouchEvent&) = &Tutorial_Swipe::DisableTutoral;
}  // namespace

Tutorial_Swipe::Tutorial_Swipe()
    : swipeSettings_(false, 0.f, false, false, 0.f, CoroutineTemplate::EaseInOutCurve()) {}

void Tutorial_Swipe::OnFirstFrame() {
  if (GameC* game = GameC::Instance()) {
    levelStart_ = game->OnLevelStart.Connect(
        LevelHandler::Bind<&Tutorial_Swipe::FirstLevelTutorialPlay>(this));
    levelEnd_ = game->OnLevelEnd.Connect(EndHandler::Bind<kDisableOnEnd>(this));
  }
  firstTouch_ = EventAggregator::Connect<GameEvents::OnFirstScreenTouchEvent>(
      TouchHandler::Bind<kDisableOnTouch>(this));
}

void Tutorial_Swipe::OnDisable() {
  // Disabled, it stops listening for good: the first frame that joined does not come again.
  levelStart_.Disconnect();
  levelEnd_.Disconnect();
  firstTouch_.Disconnect();
}

void Tutorial_Swipe::FirstLevelTutorialPlay(int level) {
  if (level == 0) {
    Play();
  } else {
    Extensions::SetInactive(sceneObject());
  }
}

void Tutorial_Swipe::DisableTutoral(bool) {
  Extensions::SetInactive(sceneObject());
}

void Tutorial_Swipe::DisableTutoral(eng::Component*, const GameEvents::OnFirstScreenTouchEvent&) {
  Extensions::SetInactive(sceneObject());
}

void Tutorial_Swipe::Play() {
  TutorialItem::Play();
  CoroutineTemplate::RepeatCoroutine(this, moveTime, [this](int) { SwipeCycle(); });
}

void Tutorial_Swipe::SwipeCycle() {
  // The two halves fill one period: a moveTime of 2 gives two lerps of 1 second each before the
  // next cycle.
  const float half = moveTime / 2.f;
  std::shared_ptr<CoroutineChainItem> first = CoroutineTemplate::LerpCoroutine(
      this, true, half, 1.f, 0.f, [this](float p) { FirstHalf(p); }, {}, &swipeSettings_);
  CoroutineItem second = CoroutineTemplate::LerpCoroutine(
      this, half, 0.f, 1.f, [this](float p) { SecondHalf(p); }, {}, &swipeSettings_);
  // The second half must follow the first; run together, they would both write the hand's pivot
  // and alpha.
  first->Then(second);
}

void Tutorial_Swipe::FirstHalf(float p) {
  // Here p falls from 1 to 0, so the pivot's x goes 0.5, 0.25, 0 while alpha goes 1, 0.5, 0.
  Place(0.5f * p, p);
}

void Tutorial_Swipe::SecondHalf(float p) {
  // Here p rises from 0 to 1, so the pivot's x goes 0.5, 0.75, 1 while alpha goes 1, 0.5, 0. At p
  // = 0 this gives the same pose as FirstHalf at p = 1, so both halves start from the centre.
  Place(0.5f + 0.5f * p, 1.f - p);
}

void Tutorial_Swipe::Place(float pivotX, float alpha) {
  eng::ui::Image* image = hand.get();
  if (!image) return;
  // An image without a RectTransform still fades; just the sideways motion is lost.
  if (auto* rect = image->GetComponent<eng::ui::RectTransform>()) rect->pivot = {pivotX, 0.5f};
  image->SetColor(Extensions::WithAlpha(image->color(), alpha));
}

}  // namespace Morvek::UI
