// The swipe hint of the first level: a hand that slides sideways and fades, over and over,
// until the player first touches the screen or the level ends.
//
// Before its first frame it joins GameC's OnLevelStart and OnLevelEnd and the event hub's
// OnFirstScreenTouchEvent. The first level start after that shows the hint if the level is
// 0 and hides it otherwise; a touch or a level end hides it. Every hide leaves all three
// (when the object is disabled) and nothing joins them again, so once hidden the hint stays
// hidden for the rest of the run, a restart of level 0 included.
//
// For the hint to show it must be active in the scene at start and must not be one of the
// tutorial controller's items (the controller hides its items at its start).
//
// One swipe cycle lasts moveTime and starts every moveTime seconds: the hand's pivot runs
// from (0.5, 0.5) to (0, 0.5) while it fades out (it moves half its width to the right),
// then from (0.5, 0.5) to (1, 0.5) while it fades out again (half its width to the left),
// each half over moveTime / 2 on an ease-in-out curve. Both halves write their start
// (pivot (0.5, 0.5), alpha 1) when the cycle starts.
//
// Designer fields:
//   hand       the hand image; its RectTransform's pivot is moved
//   moveTime   seconds of one cycle (0: every cycle jumps to its end values)
#pragma once

#include "core/coroutine_template.h"
#include "core/game_events.h"
#include "engine/event.h"
#include "engine/tracked.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/tutorial_item.h"

namespace Morvek::UI {

class Tutorial_Swipe : public TutorialItem {
  BR_COMPONENT(Tutorial_Swipe)

 public:
  Tutorial_Swipe();

  eng::Ref<eng::ui::Image> hand;  // designer
  float moveTime = 0.f;           // designer
  static void DescribeFields(eng::Fields<Tutorial_Swipe>& f) {
    f.Add<&Tutorial_Swipe::hand>("hand").Add<&Tutorial_Swipe::moveTime>("moveTime");
  }

  // Level 0: Play; any other level: hidden.
  void FirstLevelTutorialPlay(int level);
  // Hidden (a level ended).
  void DisableTutoral(bool status);
  // Hidden (the screen was touched).
  void DisableTutoral(eng::Component* sender, const GameEvents::OnFirstScreenTouchEvent& eventData);
  // Shows the hint and repeats the swipe cycle every moveTime seconds while it is active.
  void Play() override;

 protected:
  void OnFirstFrame() override;
  void OnDisable() override;

 private:
  void SwipeCycle();
  void FirstHalf(float p);
  void SecondHalf(float p);
  void Place(float pivotX, float alpha);

  eng::Connection levelStart_;
  eng::Connection levelEnd_;
  eng::Connection firstTouch_;
  // Made once: every half of every cycle eases the same way, so the cycles need no new curve.
  CoroutineTemplate::Settings swipeSettings_;
};

}  // namespace Morvek::UI
