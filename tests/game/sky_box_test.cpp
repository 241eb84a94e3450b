// The sky-box holder driven by the game controller's level starts, with materials made in
// code.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/save_load_system.h"
#include "engine/assets.h"
#include "fixture.h"
#include "game/game_c.h"
#include "game/sky_box_holder.h"

namespace {

class SkyBoxes : public spine_test::SpineTest {
 protected:
  // The main scene with a holder of the first `count` materials, after the first level
  // start (saved index 0).
  SkyBoxHolder& BootHolder(int count) {
    main = Boot();
    SkyBoxHolder& holder = main.scene->CreateObject("SkyBoxHolder").AddComponent<SkyBoxHolder>();
    for (int i = 0; i < count; ++i)
      holder.skyBoxes.emplace_back(&materials[static_cast<size_t>(i)]);
    RunFrames(2);
    return holder;
  }

  // The entry of `materials` that the active scene shows; -1 for none, -2 for `other`.
  int Shown() const {
    const eng::Material* sky = world->activeScene()->skyBox();
    if (!sky) return -1;
    if (sky == &other) return -2;
    for (size_t i = 0; i < materials.size(); ++i) {
      if (sky == &materials[i]) return static_cast<int>(i);
    }
    return -3;
  }

  std::array<eng::Material, 5> materials;
  eng::Material other;
  MainScene main;
};

TEST_F(SkyBoxes, EachLevelStartShowsTheEntryForTheSavedIndex) {
  struct Case {
    const char* name;
    int entries;
    std::vector<int> shownForSaved0To10;
  };
  const Case cases[] = {
      // Index 5 equals the count: the last entry again, not the first.
      {"five entries", 5, {0, 1, 2, 3, 4, 4, 1, 2, 3, 4, 0}},
      {"one entry", 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Nothing is set, so what the scene had stays.
      {"no entries", 0, {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    BootHolder(c.entries);
    world->activeScene()->SetSkyBox(&other);
    std::vector<int> shown;
    for (int saved = 0; saved <= 10; ++saved) {
      SLS::Data().Game.Level.Load(saved);
      main.game->RestartLevel();
      shown.push_back(Shown());
    }
    EXPECT_EQ(shown, c.shownForSaved0To10);
  }
}

TEST_F(SkyBoxes, TheSkyBoxGoesToTheActiveSceneOnly) {
  BootHolder(5);
  EXPECT_EQ(Shown(), 0);  // the first start, saved index 0
  eng::Scene& level = world->CreateScene("Level");
  world->SetActiveScene(level);
  SLS::Data().Game.Level.Load(2);
  main.game->RestartLevel();
  EXPECT_EQ(level.skyBox(), &materials[2]);
  EXPECT_EQ(main.scene->skyBox(), &materials[0]);
}

}  // namespace
