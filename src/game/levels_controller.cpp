#include "game/levels_controller.h"

#include "engine/log.h"
#include "engine/scene_object.h"
#include "game/game_c.h"

namespace {
using Handler = eng::Delegate<void()>;
using LevelHandler = eng::Delegate<void(int)>;
}  // namespace

void LevelsController::OnCreate() {
  RegisterFirstInstance(this);
  levelProvider = sceneObject().GetComponent<ILevelProvider>();
  if (!levelProvider) {
    eng::log::Warning("Провайдер не выбран! Так это не работает", {&sceneObject(), this});
    return;
  }
  levelLoaded_ =
      levelProvider->ConnectOnLevelLoaded(Handler::Bind<&LevelsController::TriggerEvent>(this));
}

void LevelsController::OnFirstFrame() {
  if (GameC* game = GameC::Instance()) {
    levelStart_ =
        game->OnLevelStart.Connect(LevelHandler::Bind<&LevelsController::LoadLevel>(this));
  }
}

int LevelsController::LevelsCount() const {
  const ILevelProvider* provider = levelProvider.get();
  return provider ? provider->LevelsCount() : 0;
}

void LevelsController::LoadLevel(int levelNumber) {
  OnLevelLoadingStart.Raise();
  ILevelProvider* provider = levelProvider.get();
  if (!provider) return;
  // A remainder by 0 has no meaning: a provider without levels decides for itself what 0
  // means (the custom one ignores it, the template one refuses it).
  const int count = provider->LevelsCount();
  int index = 0;
  if (count > 0) {
    index = levelNumber % count;
    if (index < 0) index += count;  // a damaged save must not reach the provider negative
  }
  provider->LoadLevel(index);
}

void LevelsController::Reload() {
  OnLevelLoadingStart.Raise();
  if (ILevelProvider* provider = levelProvider.get()) provider->Reload();
}

void LevelsController::TriggerEvent() {
  OnLevelLoaded.Raise();
}
