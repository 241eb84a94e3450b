// Sets the sky box of each level as it starts: the entry of `skyBoxes` for the saved level
// index, used in a cycle, becomes the sky box of the active scene's environment. It runs in
// the level-start delivery, before a level scene has even begun to load.
//
// Designer fields:
//   skyBoxes   sky-box materials, one per level position
//
// Index for level L with n entries: n - 1 when L == n, otherwise L modulo n. So with five
// entries levels 0..10 use 0, 1, 2, 3, 4, 4, 1, 2, 3, 4, 0: level 5 repeats the last entry
// rather than wrapping to the first. An empty list sets nothing.
#pragma once

#include <vector>

#include "engine/assets.h"
#include "engine/component.h"
#include "engine/tracked.h"

class GameC;

class SkyBoxHolder : public eng::Component {
  BR_COMPONENT(SkyBoxHolder)

 public:
  std::vector<eng::AssetRef<eng::Material>> skyBoxes;  // designer
  static void DescribeFields(eng::Fields<SkyBoxHolder>& f) {
    f.Add<&SkyBoxHolder::skyBoxes>("skyBoxes");
  }

  // Subscribed to GameC's OnLevelStart before the first frame.
  void skyboxOnLevelChangeHandler(int level);

 protected:
  void OnFirstFrame() override;
  void OnDestroy() override;

 private:
  eng::Ref<GameC> game_;
};
