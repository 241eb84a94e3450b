// The tutorial controller: hides the scene's tutorial items at its start and records in the
// saved data that a tutorial was passed when the first level of the run ends.
//
// Before its first frame it joins GameC's OnLevelStart (ShowTutorial, which only leaves
// again at the first level start) and OnLevelEnd (Pass), then hides every item. At the
// first level end of the run, won or lost, it appends currentTutorialNumber to the saved
// list of passed tutorials (again if it is there already) and writes the save at once. So
// each run of the game that ends a level appends one entry.
//
// Designer fields:
//   tutorialItems           the items it hides (the swipe hint is not one of them)
//   currentTutorialNumber   the number recorded as passed (0)
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/tracked.h"
#include "ui/tutorial_item.h"

namespace Morvek::UI {

class TutorialController : public eng::Component {
  BR_COMPONENT(TutorialController)

 public:
  std::vector<eng::Ref<TutorialItem>> tutorialItems;  // designer
  int currentTutorialNumber = 0;                      // designer
  static void DescribeFields(eng::Fields<TutorialController>& f) {
    f.Add<&TutorialController::tutorialItems>("tutorialItems")
        .Add<&TutorialController::currentTutorialNumber>("currentTutorialNumber",
                                                         eng::IntRange{0, 1000});
  }

  // Leaves OnLevelStart; shows nothing.
  void ShowTutorial(int levelNumber);
  // Leaves OnLevelEnd, appends currentTutorialNumber to the passed list in place and saves.
  void Pass(bool status);

 protected:
  void OnFirstFrame() override;

 private:
  // Each heard once: the handlers disconnect themselves.
  eng::Connection levelStart_;
  eng::Connection levelEnd_;
};

}  // namespace Morvek::UI
