#include "game/sky_box_holder.h"

#include "engine/world.h"
#include "game/game_c.h"

namespace {
using LevelHandler = eng::Delegate<void(int)>;

// The entry used for `level` among `count`, or -1 with none.
int SkyBoxIndex(int level, int count) {
  if (count <= 0) return -1;
  if (level == count) return count - 1;
  const int index = level % count;
  return index < 0 ? index + count : index;  // a damaged save must not index before the list
}
}  // namespace

void SkyBoxHolder::OnFirstFrame() {
  game_ = GameC::Instance();
  if (GameC* game = game_.get()) {
    game->OnLevelStart.Subscribe(
        LevelHandler::Bind<&SkyBoxHolder::skyboxOnLevelChangeHandler>(this));
  }
}

void SkyBoxHolder::OnDestroy() {
  // A later level start must not reach a holder that is gone.
  if (GameC* game = game_.get()) {
    game->OnLevelStart.Unsubscribe(
        LevelHandler::Bind<&SkyBoxHolder::skyboxOnLevelChangeHandler>(this));
  }
}

void SkyBoxHolder::skyboxOnLevelChangeHandler(int level) {
  const int index = SkyBoxIndex(level, static_cast<int>(skyBoxes.size()));
  if (index < 0) return;
  if (eng::Scene* scene = world().activeScene()) {
    scene->SetSkyBox(skyBoxes[static_cast<size_t>(index)].get());
  }
}
