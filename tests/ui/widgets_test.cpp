// The UI text and its number formats, the fading panel base, and the ready-made heads-up
// widgets, each on a small live object of its own.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/scene_loader.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/fixture.h"
#include "ui/canvas_group_ui.h"
#include "ui/fps_counter.h"
#include "ui/loading_screen.h"
#include "ui/progress_bar.h"
#include "ui/stage_progress.h"
#include "ui/stars_ui.h"

namespace {

using eng::ui::Image;
using eng::ui::Text;
using eng::ui::TextArg;

// WriteNumber's result bounds the string, so the buffer needs no terminating zero. kMaxNumberChars
// is the room a caller must give it.
std::string Written(float v) {
  char buffer[eng::ui::kMaxNumberChars];
  return std::string(buffer, eng::ui::WriteNumber(buffer, v));
}

// Calls an operation the way layout data does: by its registered name.
void CallNamed(eng::Component& c, const char* name, int arg = 0) {
  // Walks the method table of the component's type and invokes the first entry whose name matches,
  // with `arg` travelling in the call's intValue. A misspelt name fails the test through
  // ADD_FAILURE but does not stop it, so the expectations after it still run.
  for (const eng::MethodInfo& m : c.type().methods) {
    if (std::string(m.name) == name) {
      eng::MethodCall call;
      call.intValue = arg;
      m.invoke(c, call);
      return;
    }
  }
  ADD_FAILURE() << c.type().name << " has no operation " << name;
}

// The cases pin a format of at most seven significant digits: 100/3 stops at 33.33333, and 1234567
// still fits plainly while 12345678 rounds to 1.234568E+07. Small values switch to an exponent
// between 0.0001 and 0.00001, the exponent has at least two digits, and negative zero loses its
// sign.
TEST(UiText, FloatsReadTheSameEverywhereWithoutArithmeticNoise) {
  struct Case {
    float value;
    const char* text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {50.f, "50"},
      {0.3f * 100.f, "30"},  // 30.000002 as a float
      {0.7f * 100.f, "70"},
      {12.5f, "12.5"},
      {100.f, "100"},
      {0.f, "0"},
      {-0.f, "0"},
      {-2.25f, "-2.25"},
      {100.f / 3.f, "33.33333"},
      {1234567.f, "1234567"},
      {12345678.f, "1.234568E+07"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.value), c.text) << c.value;
}

// A placeholder is replaced only when it is well formed and its argument exists; otherwise its
// characters stay as written. Doubled braces stand for one literal brace, so "{{0}} {0}" with 2
// gives "{0} 2".
TEST(UiText, FormatsReplaceNumberedPlaceholders) {
  struct Case {
    const char* format;
    std::vector<TextArg> args;
    const char* text;
  };
  const Case cases[] = {
      {"Level {0}", {1}, "Level 1"},
      {"{0} %", {50.f}, "50 %"},
      {"{1}/{0}", {3, 10}, "10/3"},
      {"{0}{0}", {7}, "77"},
      {"{0}", {LLONG_MIN}, "-9223372036854775808"},
      {"{{0}} {0}", {2}, "{0} 2"},
      {"{1}", {2}, "{1}"},  // no such argument
      {"{0", {2}, "{0"},
      {"{x} }", {2}, "{x} }"},
      {"plain", {}, "plain"},
  };
  Text text;
  for (const Case& c : cases) {
    text.SetFormatted(c.format, std::span<const TextArg>(c.args));
    EXPECT_EQ(text.text, c.text) << c.format;
  }
  text.text = "{0}!";
  // Format and destination are the same string here, so SetFormatted must not overwrite or clear
  // its text before it has finished reading the format.
  text.SetFormatted(text.text, {5});  // its own text as the format
  EXPECT_EQ(text.text, "5!");
}

TEST(UiText, CountersRewriteTheirTextWithoutTouchingTheHeap) {
  Text text;
  // 2147483648 makes a text of 16 characters, longer than any the loop writes. The string grows
  // here, before counting starts, and the loop then reuses that capacity.
  text.SetFormatted("Level {0}", {2147483647LL + 1});  // the longest text first
  test::AllocationScope scope;
  for (int i = 0; i < 100; ++i) {
    text.SetText(i);
    text.SetText(static_cast<float>(i) * 0.37f);
    text.SetFormatted("Level {0}", {i + 1});
    text.SetFormatted("{0} %", {static_cast<float>(i)});
  }
  EXPECT_EQ(scope.Count(), 0);
  EXPECT_EQ(text.text, "99 %");
}

class Widgets : public spine_test::SpineTest {
 protected:
  Text& NewText(const char* name) { return LiveObject(name).AddComponent<Text>(); }
};

// The one-argument SetProgress fills by the fraction and writes it as a percentage, so 0.125 reads
// "12.5 %". The two-argument one fills by current / count and passes both numbers to the format.
// The ratio is not clamped: 5 of 4 fills to 1.25.
TEST_F(Widgets, ProgressBarFillAndText) {
  eng::SceneObject& object = LiveObject("Bar");
  Image& fill = object.AddComponent<Image>();
  Text& label = NewText("Label");
  auto& bar = object.AddComponent<Morvek::UI::ProgressBar>();
  bar.bar = &fill;
  bar.text = &label;

  struct Case {
    const char* format;
    float progress;  // used when count is 0
    int current;
    int count;
    float fill;
    const char* text;
  };
  const Case cases[] = {
      {"{0} %", 0.5f, 0, 0, 0.5f, "50 %"},
      {"{0} %", 0.3f, 0, 0, 0.3f, "30 %"},
      {"{0} %", 0.125f, 0, 0, 0.125f, "12.5 %"},
      {"{0} %", 1.f, 0, 0, 1.f, "100 %"},
      {"{0} %", 0.f, 0, 0, 0.f, "0 %"},
      {"{0} %", 0.f, 3, 4, 0.75f, "3 %"},  // the default format shows only current
      {"{0}/{1}", 0.f, 3, 4, 0.75f, "3/4"},
      {"{0}/{1}", 0.f, 5, 4, 1.25f, "5/4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bar.format = c.format;
    // A count of 0 in the table selects the one-argument overload; the refused zero count is tried
    // separately after the loop.
    if (c.count == 0) {
      bar.SetProgress(c.progress);
    } else {
      bar.SetProgress(c.current, c.count);
    }
    EXPECT_FLOAT_EQ(fill.fillAmount, c.fill);
    EXPECT_EQ(label.text, c.text);
  }

  // A count of 0 makes no fill: nothing changes and it says so.
  bar.SetProgress(2, 0);
  // These are the values left by the last table row, 5 of 4, so a new row at the end of the table
  // changes what is expected here.
  EXPECT_FLOAT_EQ(fill.fillAmount, 1.25f);
  EXPECT_EQ(label.text, "5/4");
  EXPECT_EQ(LoggedContaining(eng::LogLevel::Warning, "count of 0"), 1);

  // The last row left "{0}/{1}" as the format; the percentage format has to be back before
  // InitInternal writes the label for zero progress.
  bar.format = "{0} %";
  CallNamed(bar, "InitInternal");
  EXPECT_EQ(fill.fillAmount, 0.f);
  EXPECT_EQ(label.text, "0 %");
}

class Fades : public Widgets {
 protected:
  // The panel starts transparent and inactive, so a test sees Show both activate the object and
  // raise its alpha. The object is switched off only after both components are on it.
  void SetUp() override {
    eng::SceneObject& object = LiveObject("Panel");
    group = &object.AddComponent<eng::ui::CanvasGroup>();
    group->alpha = 0.f;
    panel = &object.AddComponent<CanvasGroupUI>();
    object.SetActive(false);
  }
  bool Active() const { return panel->sceneObject().activeSelf(); }

  eng::ui::CanvasGroup* group = nullptr;
  CanvasGroupUI* panel = nullptr;
};

// Hide starts from the alpha reached and still takes a full fade time. Six frames bring the panel
// about halfway; going back at the same speed would reach 0 in about six more, and the strict
// decrease over eleven frames would fail.
TEST_F(Fades, HideDuringShowFadesOutFromWhereTheFadeInWas) {
  panel->Show();
  EXPECT_TRUE(Active());
  EXPECT_EQ(group->alpha, 0.f);
  RunFrames(6);
  const float reached = group->alpha;
  // The wide bounds only make sure the fade is under way, neither just begun nor nearly done,
  // without fixing its exact curve.
  ASSERT_GT(reached, 0.3f);
  ASSERT_LT(reached, 0.7f);

  panel->Hide();
  EXPECT_EQ(group->alpha, reached);
  float previous = reached;
  for (int i = 0; i < 11; ++i) {
    RunFrames(1);
    EXPECT_LT(group->alpha, previous);
    previous = group->alpha;
  }
  RunFrames(2);
  EXPECT_EQ(group->alpha, 0.f);
  EXPECT_FALSE(Active());
}

// An interrupted fade-out must not finish later, since its last step deactivates the object. The
// 30 frames at the end outlast what was left of it, so a fade still running would show up as an
// inactive panel.
TEST_F(Fades, ShowDuringHideStopsTheFadeOutBeforeItDeactivates) {
  panel->Show();
  RunFrames(13);
  ASSERT_EQ(group->alpha, 1.f);
  panel->Hide();
  RunFrames(6);
  const float reached = group->alpha;
  ASSERT_GT(reached, 0.3f);
  ASSERT_LT(reached, 0.7f);

  panel->Show();
  EXPECT_EQ(group->alpha, reached);
  RunFrames(1);
  EXPECT_GT(group->alpha, reached);
  RunFrames(30);
  EXPECT_EQ(group->alpha, 1.f);
  EXPECT_TRUE(Active());
}

// No frame runs between each call and its checks, so alpha and the active state must both be
// settled inside the call. The frames run afterwards show that no leftover fade step undoes the
// result.
TEST_F(Fades, FadeTimeZeroReachesTheTargetInTheSameCall) {
  panel->fadeTime = 0.f;
  panel->Show();
  EXPECT_EQ(group->alpha, 1.f);
  EXPECT_TRUE(Active());
  panel->Hide();
  EXPECT_EQ(group->alpha, 0.f);
  EXPECT_FALSE(Active());
  RunFrames(2);
  EXPECT_FALSE(Active());
  panel->Show();
  EXPECT_EQ(group->alpha, 1.f);
  RunFrames(2);
  EXPECT_TRUE(Active());
}

// The expected dots are the whole part of seconds times dotsSpeed, modulo 4: 9.2 at speed 1 gives
// 9, hence 1, and 1.75 at speed 2 gives 3.5, hence 3. A zero or negative speed shows none.
TEST_F(Widgets, LoadingDotsFollowTheGameClock) {
  struct Case {
    float dotsSpeed;
    double seconds;
    int dots;
  };
  const Case cases[] = {
      {1.f, 0.0, 0},  {1.f, 0.99, 0},  {1.f, 1.0, 1},  {1.f, 2.5, 2},  {1.f, 3.99, 3},
      {1.f, 4.0, 0},  {1.f, 9.2, 1},   {2.f, 0.5, 1},  {2.f, 1.75, 3}, {2.f, 2.0, 0},
      {0.5f, 7.9, 3}, {0.f, 123.0, 0}, {-1.f, 2.0, 0},
  };
  LoadingScreen screen;
  for (const Case& c : cases) {
    screen.dotsSpeed = c.dotsSpeed;
    EXPECT_EQ(screen.DotsAt(c.seconds), c.dots) << c.dotsSpeed << " at " << c.seconds;
  }

  Text& shown = NewText("Loading");
  auto& live = shown.sceneObject().AddComponent<LoadingScreen>();
  live.loadingTMP = &shown;
  Text& hidden = NewText("Hidden");
  hidden.text = "untouched";
  eng::SceneObject& off = LiveObject("Off");
  off.AddComponent<LoadingScreen>().loadingTMP = &hidden;
  // Switched off before the first frame runs, so this screen's text must keep its own words while
  // the live one changes.
  off.SetActive(false);

  std::vector<std::string> seen;
  // Each step adds half a second, so the texts are those for 0.5, 1.0, 1.5 and so on: the first
  // dot comes with the second frame, and the eighth, at 4.0 seconds, wraps back to none.
  for (int i = 0; i < 10; ++i) {
    world->Frame(0.5f);
    seen.push_back(shown.text);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Loading", "Loading.", "Loading.", "Loading..",
                                            "Loading..", "Loading...", "Loading...", "Loading",
                                            "Loading", "Loading."}));
  EXPECT_EQ(hidden.text, "untouched");
}

TEST_F(Widgets, FpsCounterShowsTheFramesOfEachSecond) {
  Text& shown = NewText("Fps");
  auto& counter = shown.sceneObject().AddComponent<FPSCounter>();
  counter.counterText = &shown;
  // 1/64 is exact in binary, so adding it up never rounds and the second ends on a known frame. A
  // step such as 1/60 could end it a frame early or late.
  const float dt = 1.f / 64.f;  // sums to exactly one second

  world->Frame(dt);  // its first frame: the count starts
  for (int i = 0; i < 63; ++i) world->Frame(dt);
  EXPECT_EQ(shown.text, "");
  world->Frame(dt);
  EXPECT_EQ(shown.text, "64");

  // Paused frames count but add no time: the next second holds 10 more frames.
  for (int i = 0; i < 32; ++i) world->Frame(dt);
  for (int i = 0; i < 10; ++i) world->Frame(0.f);
  // So far this second holds 32 + 10 + 31 = 73 frames but only 63/64 of its time, so the old
  // number still stands; the next frame completes it and makes 74.
  for (int i = 0; i < 31; ++i) world->Frame(dt);
  EXPECT_EQ(shown.text, "64");
  world->Frame(dt);
  EXPECT_EQ(shown.text, "74");

  // Disabled for good: enabling the object again does not restart the count.
  shown.text = "stopped";
  shown.sceneObject().SetActive(false);
  shown.sceneObject().SetActive(true);
  // 200 frames are a little over three seconds, long enough for a counter that was still running
  // to overwrite the text.
  for (int i = 0; i < 200; ++i) world->Frame(dt);
  EXPECT_EQ(shown.text, "stopped");
}

// The count is held to the number of stars: -3 earns none and 9 earns five. Going from 2 to 0 also
// checks that stars earned before turn back to the background sprite.
TEST_F(Widgets, StarsShowTheFirstCountAsEarned) {
  eng::SceneObject& row = LiveObject("Stars");
  auto& stars = row.AddComponent<Morvek::UI::StarsUI>();
  stars.starIcon = "star";
  stars.starBackgroundIcon = "empty";
  std::vector<Image*> images;
  for (int i = 0; i < 5; ++i) {
    images.push_back(&LiveObject("Star").AddComponent<Image>());
    stars.stars.emplace_back(images.back());
  }
  struct Case {
    int count;
    int earned;
  };
  const Case cases[] = {{2, 2}, {0, 0}, {-3, 0}, {5, 5}, {9, 5}};
  for (const Case& c : cases) {
    CallNamed(stars, "SetCount", c.count);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(images[i]->sprite, i < c.earned ? "star" : "empty") << c.count << " star " << i;
    }
  }
}

TEST_F(Widgets, StageProgressMarksStagesAndIgnoresNumbersOutsideItsRange) {
  // Stage records read from a scene file, as a designer lays them out.
  const char* scene = R"({"objects": [
    {"name": "Stages", "components": [{"type": "StageProgress", "fields": {"stages": [
      {"image": {"object": "Stages/A"}, "inactiveSprite": "off", "inProgressSprite": "on",
       "doneSprite": "done"},
      {"image": {"object": "Stages/B"}, "inactiveSprite": "off", "inProgressSprite": "on",
       "doneSprite": "done"},
      {"image": {"object": "Stages/C"}, "inactiveSprite": "off", "inProgressSprite": "on",
       "doneSprite": "done"}]}}],
     "children": [{"name": "A", "components": [{"type": "Image"}]},
                  {"name": "B", "components": [{"type": "Image"}]},
                  {"name": "C", "components": [{"type": "Image"}]}]}]})";
  std::vector<eng::LoadError> errors;
  std::unique_ptr<eng::Scene> loaded =
      eng::LoadSceneText(scene, "stages.json", *world, world->assets(), errors);
  ASSERT_NE(loaded, nullptr) << eng::FormatErrors(errors);
  // The world takes ownership and `loaded` is empty from here on, so the scene is reached through
  // the returned reference.
  eng::Scene& live = world->AddScene(std::move(loaded));
  world->ActivateScene(live);
  StageProgress& progress = *live.Find("Stages")->GetComponent<StageProgress>();
  ASSERT_EQ(progress.stages.size(), 3u);
  // Reads the images anew on each call, so one lambda serves every step.
  auto sprites = [&] {
    std::vector<std::string> out;
    for (const StageProgress::Stage& s : progress.stages) out.push_back(s.image->sprite);
    return out;
  };

  struct Step {
    const char* call;
    int stage;
    std::vector<std::string> after;
    // Total of EndStage warnings since the test began, not those of this step; the log is not
    // cleared in between.
    int warnings;
  };
  // Stage numbers start at 1, so with three stages both 0 and 4 are refused, each with one warning
  // and no sprite changed. EndStage 3 is accepted while the second stage is still in progress:
  // only the third is marked done, and the second stays "on".
  const Step steps[] = {
      {"InitInternal", 0, {"on", "off", "off"}, 0}, {"EndStage", 1, {"done", "on", "off"}, 0},
      {"EndStage", 0, {"done", "on", "off"}, 1},    {"EndStage", 4, {"done", "on", "off"}, 2},
      {"EndStage", 3, {"done", "on", "done"}, 2},  // the last: nothing follows in progress
      {"Reset", 0, {"on", "off", "off"}, 2},
  };
  for (const Step& s : steps) {
    CallNamed(progress, s.call, s.stage);
    EXPECT_EQ(sprites(), s.after) << s.call << " " << s.stage;
    EXPECT_EQ(LoggedContaining(eng::LogLevel::Warning, "EndStage"), s.warnings);
  }
}

}  // namespace
