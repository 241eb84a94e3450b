/*
 * Steps a row of stage images through their sprites: Reset starts the row and EndStage moves it
 * on. No current stage is stored, so EndStage acts on the number given, whatever the other stages
 * show.
 */
#include "ui/stage_progress.h"

#include "engine/log.h"

void StageProgress::Reset() {
  for (Stage& stage : stages) stage.Inactive();
  if (!stages.empty()) stages.front().InProgress();
}

void StageProgress::EndStage(int stage) {
  // The test for below 1 comes first, so a negative number never reaches the unsigned cast.
  if (stage < 1 || static_cast<size_t>(stage) > stages.size()) {
    eng::log::Warning("StageProgress: EndStage names no stage; ignored", {&sceneObject(), this});
    return;
  }
  const size_t index = static_cast<size_t>(stage) - 1;
  stages[index].Done();
  // Ending stage 3 of 3 gives index 2; 3 < 3 fails, so no stage follows.
  if (index + 1 < stages.size()) stages[index + 1].InProgress();
}

void StageProgress::InitInternal() {
  Reset();
}

namespace eng {
bool FieldTraits<StageProgress::Stage>::Read(const FieldCursor& c, StageProgress::Stage& v) {
  v = StageProgress::Stage();
  if (!c.ExpectObject()) return false;
  bool ok = true;
  // The read stands before "&& ok", so a failed member does not keep the later ones from being
  // read.
  if (c.Has("image")) ok = FieldTraits<Ref<ui::Image>>::Read(c.Member("image"), v.image) && ok;
  if (c.Has("inactiveSprite")) ok = c.Member("inactiveSprite").Read(v.inactiveSprite) && ok;
  if (c.Has("inProgressSprite")) ok = c.Member("inProgressSprite").Read(v.inProgressSprite) && ok;
  if (c.Has("doneSprite")) ok = c.Member("doneSprite").Read(v.doneSprite) && ok;
  return ok;
}
}  // namespace eng
