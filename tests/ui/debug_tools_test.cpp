// The tester's tools: hidden at start, toggled by a three-finger tap or by the desktop's
// key, and the log window's rows filled from the world's log window.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "game/fixture.h"
#include "ui/debug_tools.h"

namespace {

using eng::ui::CanvasGroup;
using eng::ui::Text;

class DebugToolsTest : public spine_test::SpineTest {
 protected:
  DebugToolsTest() {
    eng::SceneObject& root = LiveObject("Tools");
    group = &root.AddComponent<CanvasGroup>();
    for (int i = 0; i < 3; ++i) {
      eng::SceneObject& row = LiveObject("Row");
      rows.push_back(&row.AddComponent<Text>());
    }
    // Wired while inactive, as a loaded scene is: the references are set before OnCreate.
    eng::SceneObject& owner = LiveObject("DebugTools");
    owner.SetActive(false);
    tools = &owner.AddComponent<DebugTools>();
    tools->group = group;
    for (Text* row : rows) tools->logLines.emplace_back(row);
    owner.SetActive(true);
  }

  void Down(int finger) { world->input().TouchDown(finger, eng::Vec2{100.f + 50.f * finger}); }
  void Up(int finger) { world->input().TouchUp(finger, eng::Vec2{100.f + 50.f * finger}); }

  CanvasGroup* group = nullptr;
  std::vector<Text*> rows;
  DebugTools* tools = nullptr;
};

TEST_F(DebugToolsTest, StartsHiddenAndTheKeyTogglesBackAndForth) {
  EXPECT_EQ(DebugTools::Instance(), tools);
  EXPECT_FALSE(tools->shown());
  EXPECT_EQ(group->alpha, 0.f);
  EXPECT_FALSE(group->blocksRaycasts);  // hidden tools must not swallow the player's touches
  EXPECT_FALSE(group->interactable);

  tools->Toggle();
  EXPECT_TRUE(tools->shown());
  EXPECT_EQ(group->alpha, 1.f);
  EXPECT_TRUE(group->blocksRaycasts);
  EXPECT_TRUE(group->interactable);

  tools->Toggle();
  EXPECT_FALSE(tools->shown());
  EXPECT_EQ(group->alpha, 0.f);
}

TEST_F(DebugToolsTest, ThreeFingersDownTogetherToggleOncePerTap) {
  // Each step puts fingers down, lifts others, then runs frames of 1/60 s.
  struct Step {
    std::vector<int> down;
    std::vector<int> up;
    int frames;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool shown;
  };
  const Case cases[] = {
      {"three in one frame", {{{0, 1, 2}, {}, 2}}, true},
      {"three spread over 0.2 s", {{{0}, {}, 6}, {{1}, {}, 6}, {{2}, {}, 2}}, true},
      {"two fingers", {{{0, 1}, {}, 30}}, false},
      {"the third after the window", {{{0, 1}, {}, 30}, {{2}, {}, 2}}, false},
      {"one finger tapping fast",
       {{{0}, {}, 1}, {{}, {0}, 1}, {{0}, {}, 1}, {{}, {0}, 1}, {{0}, {}, 1}},
       false},
      {"a second tap after lifting",
       {{{0, 1, 2}, {}, 2}, {{}, {0, 1, 2}, 2}, {{0, 1, 2}, {}, 2}},
       false},
      {"a fourth finger on a held tap", {{{0, 1, 2}, {}, 2}, {{3}, {}, 2}}, true},
      {"one of three lifted and put back", {{{0, 1, 2}, {}, 2}, {{}, {2}, 2}, {{2}, {}, 2}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tools->SetShown(false);
    for (int finger = 0; finger < 4; ++finger) Up(finger);
    RunFrames(3);
    for (const Step& step : c.steps) {
      for (int finger : step.down) Down(finger);
      for (int finger : step.up) Up(finger);
      RunFrames(step.frames);
    }
    EXPECT_EQ(tools->shown(), c.shown);
  }
}

// With the tap off (the browser build without ?qa) three fingers do nothing, in either
// state of the tools; the desktop key still toggles.
TEST_F(DebugToolsTest, WithTheTapOffThreeFingersNeverToggle) {
  tools->threeFingerTap = false;
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    tools->SetShown(shown);
    for (int finger : {0, 1, 2}) Down(finger);
    RunFrames(2);
    EXPECT_EQ(tools->shown(), shown);
    for (int finger : {0, 1, 2}) Up(finger);
    RunFrames(2);
  }
  tools->Toggle();
  EXPECT_FALSE(tools->shown());
}

TEST_F(DebugToolsTest, LogRowsShowTheNewestLinesInTheirColours) {
  logWindow.Add("level", "start", "Game", 0.2f, 1.f, 0.2f, 1.f);
  tools->SetShown(true);
  EXPECT_EQ(rows[0]->text, "level: start [Game]");
  EXPECT_EQ(rows[0]->color(), (eng::Color{0.2f, 1.f, 0.2f, 1.f}));
  EXPECT_EQ(rows[1]->text, "");
  EXPECT_EQ(rows[2]->text, "");

  for (int i = 1; i <= 4; ++i) logWindow.Add("k" + std::to_string(i), "v", "", 1.f, 0.f, 0.f, 1.f);
  RunFrames(1);
  EXPECT_EQ(rows[0]->text, "k2: v");
  EXPECT_EQ(rows[1]->text, "k3: v");
  EXPECT_EQ(rows[2]->text, "k4: v");
  EXPECT_EQ(rows[2]->color(), (eng::Color{1.f, 0.f, 0.f, 1.f}));
}

}  // namespace
