/*
 * Hides the tutorial items at the first frame and saves one passed entry when a level ends. Each
 * event handler disconnects itself first, so later level starts and ends no longer reach it.
 */
#include "ui/tutorial_controller.h"

#include "core/extensions.h"
#include "core/save_load_system.h"
#include "game/game_c.h"

namespace Morvek::UI {

namespace {
using LevelHandler = eng::Delegate<void(int)>;
using EndHandler = eng::Delegate<void(bool)>;
}  // namespace

void TutorialController::OnFirstFrame() {
  if (GameC* game = GameC::Instance()) {
    levelStart_ =
        game->OnLevelStart.Connect(LevelHandler::Bind<&TutorialController::ShowTutorial>(this));
    levelEnd_ = game->OnLevelEnd.Connect(EndHandler::Bind<&TutorialController::Pass>(this));
  }
  for (const eng::Ref<TutorialItem>& item : tutorialItems) {
    if (TutorialItem* i = item.get()) Extensions::SetInactive(*i);
  }
}

void TutorialController::ShowTutorial(int) {
  levelStart_.Disconnect();
}

void TutorialController::Pass(bool) {
  levelEnd_.Disconnect();
  SLS::Data().TutorialData.Passed.ValueInPlace().push_back(currentTutorialNumber);
  // Saving comes after the append, so that the new entry is part of what is written.
  SLS::Save();
}

}  // namespace Morvek::UI
