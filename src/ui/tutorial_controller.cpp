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
  game_ = GameC::Instance();
  if (GameC* game = game_.get()) {
    game->OnLevelStart.Subscribe(LevelHandler::Bind<&TutorialController::ShowTutorial>(this));
    game->OnLevelEnd.Subscribe(EndHandler::Bind<&TutorialController::Pass>(this));
  }
  for (const eng::Ref<TutorialItem>& item : tutorialItems) {
    if (TutorialItem* i = item.get()) Extensions::SetInactive(*i);
  }
}

void TutorialController::OnDestroy() {
  if (GameC* game = game_.get()) {
    game->OnLevelStart.Unsubscribe(LevelHandler::Bind<&TutorialController::ShowTutorial>(this));
    game->OnLevelEnd.Unsubscribe(EndHandler::Bind<&TutorialController::Pass>(this));
  }
}

void TutorialController::ShowTutorial(int) {
  if (GameC* game = game_.get()) {
    game->OnLevelStart.Unsubscribe(LevelHandler::Bind<&TutorialController::ShowTutorial>(this));
  }
}

void TutorialController::Pass(bool) {
  if (GameC* game = game_.get()) {
    game->OnLevelEnd.Unsubscribe(EndHandler::Bind<&TutorialController::Pass>(this));
  }
  SLS::Data().TutorialData.Passed.ValueInPlace().push_back(currentTutorialNumber);
  SLS::Save();
}

}  // namespace Morvek::UI
