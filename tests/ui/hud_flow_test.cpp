// The menus and heads-up widgets of the shipped main scene, driven through the real start-up,
// level loads, level ends and clicks: the order of the start-up waves, the level label, the
// loading cover and the restart button, the result panels, the swipe hint and the record of
// passed tutorials.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_scene.h"
#include "battle/player_coins_manager.h"
#include "core/event_aggregator.h"
#include "core/save_load_system.h"
#include "engine/analytics.h"
#include "engine/haptics.h"
#include "engine/ui/text.h"
#include "game/fixture.h"
#include "game/game_c.h"
#include "game/levels_controller.h"
#include "runner/player.h"
#include "ui/coins_form.h"
#include "ui/level_ui.h"
#include "ui/menu_ui.h"
#include "ui/settings_ui.h"
#include "ui/tutorial_controller.h"
#include "ui/tutorial_swipe.h"

namespace {

using Morvek::UI::LevelUI;
using Morvek::UI::Tutorial_Swipe;

// Records the progression events, and lets a test look at the game at the moment the
// analytics initialisation runs.
class ProbeAnalytics final : public eng::AnalyticsService {
 public:
  std::function<void()> onInitialize;
  std::vector<eng::ProgressionRecord> events;

  void Initialize() override {
    if (onInitialize) onInitialize();
  }
  void ProgressionEvent(eng::ProgressionStatus status, std::string_view p1, std::string_view p2,
                        std::string_view p3) override {
    eng::ProgressionRecord r{status, {}};
    for (std::string_view p : {p1, p2, p3}) {
      if (!p.empty()) r.progression.emplace_back(p);
    }
    events.push_back(r);
  }
};

class HudFlow : public spine_test::SpineTest {
 protected:
  // A new run of the game from the shipped main scene, on the same saved data.
  void Run() {
    world.reset();
    liveScene = nullptr;
    world = std::make_unique<eng::World>(
        eng::Services{&prefs, &probe, &social, &logWindow, nullptr, &haptics});
    main = LoadMainScene(*world);
    ASSERT_NE(main.scene, nullptr);
    menu = MenuUI::Instance();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->winUI && menu->loseUI && menu->blackImage && menu->restartButton);
    label = world->FindFirst<LevelUI>();
    coins = world->FindFirst<CoinsForm>();
    hint = world->FindFirst<Tutorial_Swipe>();
    ASSERT_TRUE(label && label->levelText && coins && coins->coinsCount && hint);
    LevelsController::Instance()->OnLevelLoaded.Subscribe([this] { ++loads; });
  }

  // Runs frames until the level that is loading has loaded.
  void RunUntilLoaded() {
    const int before = loads;
    for (int i = 0; i < 30 && loads == before; ++i) RunFrames(1);
    ASSERT_GT(loads, before) << "the level never loaded";
  }

  void Seed(std::string_view document) { prefs.SetString(SaveLoadSystem::DataKey, document); }
  float CoverAlpha() const { return menu->blackImage->color().a; }
  bool RestartEnabled() const { return menu->restartButton->interactable; }
  const std::string& Label() const { return label->levelText->text; }
  // The rig whose coin manager the win panel reads. A main scene without one gets a bare
  // rig, so that the panel's source is the rig's manager either way.
  void EnsureRig() {
    if (world->FindFirst<Player>()) return;
    eng::SceneObject& rig = main.scene->CreateObject("Rig");
    Player& player = rig.AddComponent<Player>();
    player._coinsManager = &rig.AddComponent<PlayerCoinsManager>();
  }
  void WinLevel(int arrivingCoins) {
    for (int i = 0; i < arrivingCoins; ++i) {
      EventAggregator::Post(nullptr, GameEvents::CoinAddedEvent{1});
    }
    main.game->LevelEnd(true);
  }
  static float PanelAlpha(CanvasGroupUI& panel) { return panel.CanvasGroup()->alpha; }

  ProbeAnalytics probe;
  eng::CountingHaptics haptics;
  MainScene main;
  MenuUI* menu = nullptr;
  LevelUI* label = nullptr;
  CoinsForm* coins = nullptr;
  Tutorial_Swipe* hint = nullptr;
  int loads = 0;
};

// The coin counter and the level text subscribe when created, so their init runs before
// the analytics initialisation that GameC subscribes before its first frame.
TEST_F(HudFlow, CounterAndLabelInitialiseBeforeAnalyticsAndTheFirstLevelReadsLevel1) {
  Seed(R"({"Game":{"Coins":{"Value":7}}})");
  Run();
  EXPECT_EQ(coins->coinsCount->text, "0");  // the layout's text until Init
  RunFrames(1);
  const size_t levelStartSubscribers = main.game->OnLevelStart.SubscriberCount();

  std::string coinsAtAnalyticsInit;
  size_t levelStartSubscribersAtAnalyticsInit = 0;
  probe.onInitialize = [&] {
    coinsAtAnalyticsInit = coins->coinsCount->text;
    levelStartSubscribersAtAnalyticsInit = main.game->OnLevelStart.SubscriberCount();
  };
  RunFrames(1);
  EXPECT_EQ(coinsAtAnalyticsInit, "7");
  EXPECT_EQ(levelStartSubscribersAtAnalyticsInit, levelStartSubscribers + 1);  // LevelUI.SetLevel
  EXPECT_EQ(Label(), "Level 1");

  // From now on the counter follows the saved total.
  SLS::Data().Game.Coins.SetValue(12);
  EXPECT_EQ(coins->coinsCount->text, "12");
}

TEST_F(HudFlow, MenuCoversEveryLoadAndUncoversIt) {
  Run();
  RunFrames(1);
  // Make the layout's start state differ from the loading state, so that only the first
  // loading start can produce it.
  menu->restartButton->interactable = true;
  menu->blackImage->SetColor({0.f, 0.f, 0.f, 0.25f});
  RunFrames(1);  // OnInitComplite, the first level start and its loading start
  EXPECT_EQ(CoverAlpha(), 1.f);
  EXPECT_FALSE(RestartEnabled());
  EXPECT_FALSE(menu->restartButton->Click());

  RunUntilLoaded();
  EXPECT_TRUE(RestartEnabled());
  EXPECT_EQ(CoverAlpha(), 1.f);  // the fade starts from opaque
  float previous = CoverAlpha();
  for (int frame = 1; frame <= 11; ++frame) {  // 0.2 s at 60 frames per second
    RunFrames(1);
    EXPECT_LT(CoverAlpha(), previous) << frame;
    EXPECT_GT(CoverAlpha(), 0.f) << frame;
    previous = CoverAlpha();
  }
  RunFrames(2);
  EXPECT_EQ(CoverAlpha(), 0.f);
  const eng::Color cover = menu->blackImage->color();
  EXPECT_EQ((eng::Color{cover.r, cover.g, cover.b, 1.f}), (eng::Color{0.f, 0.f, 0.f, 1.f}));

  // The HUD's restart: covered again at once, a second start report under the same name.
  ASSERT_TRUE(menu->restartButton->Click());
  EXPECT_EQ(CoverAlpha(), 1.f);
  EXPECT_FALSE(RestartEnabled());
  EXPECT_EQ(Label(), "Level 1");
  ASSERT_EQ(probe.events.size(), 2u);
  EXPECT_EQ(probe.events[0], probe.events[1]);
  RunUntilLoaded();
  EXPECT_TRUE(RestartEnabled());
}

// A restart within the 0.2 s of the uncovering keeps the cover opaque while it loads.
TEST_F(HudFlow, LoadStartedDuringTheUncoveringKeepsTheCoverOpaque) {
  Run();
  RunFrames(2);
  RunUntilLoaded();
  RunFrames(3);
  ASSERT_GT(CoverAlpha(), 0.f);
  ASSERT_LT(CoverAlpha(), 1.f);
  main.game->RestartLevel();
  RunFrames(1);
  EXPECT_EQ(CoverAlpha(), 1.f);
}

// The win panel shows the level's coins, logs them and plays all its celebration effects.
TEST_F(HudFlow, WinPanelShowsTheLevelsCoinsAndLogsThem) {
  struct Case {
    int coins;
    const char* shown;
    const char* line;
  };
  const Case cases[] = {{0, "0", "WIN UI0"}, {3, "3", "WIN UI3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    prefs.DeleteKey(SaveLoadSystem::DataKey);
    logged.sink().Clear();
    Run();
    EnsureRig();
    RunFrames(2);
    RunUntilLoaded();
    WinUI& win = *menu->winUI;
    ASSERT_FALSE(win.effects.empty()) << "the shipped panel celebrates";
    for (const auto& effect : win.effects) {
      ASSERT_TRUE(effect);
      EXPECT_FALSE(effect->isPlaying());
    }
    WinLevel(c.coins);

    for (const auto& effect : win.effects) EXPECT_TRUE(effect->isPlaying());
    EXPECT_TRUE(win.sceneObject().activeSelf());
    EXPECT_FALSE(menu->loseUI->sceneObject().activeSelf());
    EXPECT_EQ(win._coinsAdded->text, c.shown);
    EXPECT_EQ(logged.sink().Count(eng::LogLevel::Info, c.line), 1);
    EXPECT_TRUE(win.button->interactable);
    EXPECT_EQ(PanelAlpha(win), 0.f);  // the fade in starts from the layout's alpha 0
    RunFrames(13);
    EXPECT_EQ(PanelAlpha(win), 1.f);
    EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 0);
  }
}

TEST_F(HudFlow, HidingTheWinPanelStartsTheNextLevelInTheSameCall) {
  Run();
  EnsureRig();
  RunFrames(2);
  RunUntilLoaded();
  WinLevel(2);
  RunFrames(13);
  WinUI& win = *menu->winUI;
  ASSERT_EQ(PanelAlpha(win), 1.f);

  ASSERT_TRUE(win.button->Click());
  EXPECT_EQ(SLS::Data().Game.Level.Value(), 1);
  EXPECT_EQ(Label(), "Level 2");
  EXPECT_EQ(CoverAlpha(), 1.f);
  EXPECT_FALSE(RestartEnabled());
  EXPECT_TRUE(win.sceneObject().activeSelf());  // the fade out is only beginning
  EXPECT_EQ(PanelAlpha(win), 1.f);
  EXPECT_FALSE(win.button->interactable);
  EXPECT_FALSE(win.button->Click());  // no second next level during the fade
  EXPECT_EQ(SLS::Data().Game.Level.Value(), 1);

  RunFrames(6);
  EXPECT_GT(PanelAlpha(win), 0.f);
  EXPECT_LT(PanelAlpha(win), 1.f);
  RunFrames(7);
  EXPECT_FALSE(win.sceneObject().activeSelf());
  EXPECT_EQ(PanelAlpha(win), 0.f);

  // Analytics: start, complete and the start of the next level.
  ASSERT_EQ(probe.events.size(), 3u);
  EXPECT_EQ(probe.events[2].progression, (std::vector<std::string>{"Game", "Level_2"}));
}

TEST_F(HudFlow, HidingTheLosePanelRestartsTheSameLevel) {
  Seed(R"({"Game":{"Level":{"Value":4}}})");
  Run();
  RunFrames(2);
  RunUntilLoaded();
  main.game->LevelEnd(false);
  LoseUI& lose = *menu->loseUI;
  EXPECT_TRUE(lose.sceneObject().activeSelf());
  EXPECT_FALSE(menu->winUI->sceneObject().activeSelf());
  RunFrames(13);
  EXPECT_EQ(PanelAlpha(lose), 1.f);

  ASSERT_TRUE(lose.button->Click());
  EXPECT_EQ(SLS::Data().Game.Level.Value(), 4);
  EXPECT_EQ(Label(), "Level 5");
  EXPECT_EQ(CoverAlpha(), 1.f);
  EXPECT_FALSE(lose.button->Click());
  ASSERT_EQ(probe.events.size(), 3u);
  EXPECT_EQ(probe.events[1].status, eng::ProgressionStatus::Fail);
  EXPECT_EQ(probe.events[2].status, eng::ProgressionStatus::Start);
  EXPECT_EQ(probe.events[2].progression, probe.events[0].progression);

  RunUntilLoaded();
  RunFrames(13);
  EXPECT_FALSE(lose.sceneObject().activeSelf());
  EXPECT_TRUE(RestartEnabled());
}

TEST_F(HudFlow, SwipeHintShowsOnlyOnAFreshFirstLevelUntilTouchOrLevelEnd) {
  enum class Then { Touch, Lose, Nothing };
  struct Case {
    const char* name;
    int savedLevel;
    Then then;
    bool shownAtStart;
  };
  const Case cases[] = {
      {"fresh install, then a touch", 0, Then::Touch, true},
      {"fresh install, level 0 lost and restarted", 0, Then::Lose, true},
      {"saved level above 0", 2, Then::Nothing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seed("{\"Game\":{\"Level\":{\"Value\":" + std::to_string(c.savedLevel) + "}}}");
    Run();
    eng::SceneObject& hintObject = hint->sceneObject();
    eng::ui::Image& hand = *hint->hand;
    EXPECT_TRUE(hintObject.activeSelf());  // active in the scene at start
    RunFrames(2);
    EXPECT_EQ(hintObject.activeSelf(), c.shownAtStart);
    if (c.shownAtStart) {
      // The swipe repeats: the hand fades out and comes back, over several cycles.
      float lowest = 1.f;
      int returns = 0;
      float previous = hand.color().a;
      for (int i = 0; i < 60 * 4; ++i) {
        RunFrames(1);
        const float a = hand.color().a;
        lowest = std::min(lowest, a);
        if (a > previous + 0.5f) ++returns;
        previous = a;
      }
      EXPECT_LT(lowest, 0.05f);
      EXPECT_GE(returns, 3);
      EXPECT_TRUE(hintObject.activeSelf());
    }
    if (c.then == Then::Touch) {
      EventAggregator::Post(nullptr, GameEvents::OnFirstScreenTouchEvent{});
      EXPECT_FALSE(hintObject.activeSelf());
    } else if (c.then == Then::Lose) {
      main.game->LevelEnd(false);
      EXPECT_FALSE(hintObject.activeSelf());
      ASSERT_TRUE(menu->loseUI->button->Click());  // level 0 again
    }
    main.game->RestartLevel();
    RunFrames(3);
    EXPECT_FALSE(hintObject.activeSelf());
  }
}

TEST_F(HudFlow, EveryRunThatEndsALevelAppendsOneZeroToThePassedList) {
  const std::vector<int> expected[] = {{0}, {0, 0}, {0, 0, 0}};
  for (const std::vector<int>& passed : expected) {
    SCOPED_TRACE(passed.size());
    Run();
    RunFrames(2);
    RunUntilLoaded();
    main.game->LevelEnd(passed.size() % 2 == 1);  // wins and losses alike
    EXPECT_EQ(SLS::Data().TutorialData.Passed.Value(), passed);
    main.game->LevelEnd(true);  // a second end in the same run records nothing
    EXPECT_EQ(SLS::Data().TutorialData.Passed.Value(), passed);
    // Written at once: the stored document holds the list before the run goes on.
    std::string list = "[";
    for (size_t i = 0; i < passed.size(); ++i) list += i ? ",0" : "0";
    list += "]";
    EXPECT_NE(Stored(SaveLoadSystem::DataKey).find("\"Passed\":{\"Value\":" + list + "}"),
              std::string::npos)
        << Stored(SaveLoadSystem::DataKey);
  }
}

TEST_F(HudFlow, LevelLabelCountsOnPastTheLastLevelScene) {
  Run();
  RunFrames(2);
  struct Case {
    int saved;
    const char* shown;
  };
  const Case cases[] = {
      {0, "Level 1"}, {9, "Level 10"}, {10, "Level 11"}, {2147483647, "Level 2147483648"}};
  for (const Case& c : cases) {
    SLS::Data().Game.Level.Load(c.saved);
    main.game->LoadLevel();
    EXPECT_EQ(Label(), c.shown);
  }
}

class Settings : public HudFlow {
 protected:
  void Open() {
    settings = world->FindFirst<SettingsUI>();
    ASSERT_NE(settings, nullptr);
    settingsButton = settings->settings->GetComponent<eng::ui::Button>();
    ASSERT_NE(settingsButton, nullptr);
  }
  // The five faded graphics, in the order the animation writes them.
  std::vector<float> Alphas() const {
    const eng::ui::Image* images[] = {settings->sound.get(), settings->vibration.get(),
                                      settings->soundButton->GetComponent<eng::ui::Image>(),
                                      settings->vibrationButton->GetComponent<eng::ui::Image>(),
                                      settings->underlayImage.get()};
    std::vector<float> out;
    for (const eng::ui::Image* i : images) out.push_back(i->color().a);
    return out;
  }
  static std::vector<float> All(float a) { return std::vector<float>(5, a); }
  static void ExpectNear(const std::vector<float>& got, float want) {
    for (float a : got) EXPECT_NEAR(a, want, 1e-4f);
  }
  bool VibrationButtonActive() const {
    return settings->vibrationButton->sceneObject().activeInHierarchy();
  }
  bool SoundButtonClickable() const { return settings->soundButton->IsInteractable(); }

  SettingsUI* settings = nullptr;
  eng::ui::Button* settingsButton = nullptr;
};

TEST_F(Settings, SecondClickWithinTheAnimationClosesFromTheRampsStart) {
  Run();
  RunFrames(2);
  Open();
  EXPECT_EQ(Alphas(), All(0.f));
  EXPECT_FALSE(VibrationButtonActive());
  EXPECT_FALSE(SoundButtonClickable());  // a closed panel takes no clicks

  const float step = spine_test::kFrameTime / SettingsUI::kAnimationTime;
  ASSERT_TRUE(settingsButton->Click());
  EXPECT_TRUE(settings->settingsOpened);
  EXPECT_TRUE(VibrationButtonActive());
  ExpectNear(Alphas(), step);  // the first pass runs inside the click
  RunFrames(3);
  ExpectNear(Alphas(), 4 * step);

  ASSERT_TRUE(settingsButton->Click());
  EXPECT_FALSE(settings->settingsOpened);
  ExpectNear(Alphas(), 1.f - step);  // almost full alpha, then down
  RunFrames(10);
  ExpectNear(Alphas(), 1.f - 11 * step);
  EXPECT_TRUE(VibrationButtonActive());
  RunFrames(3);
  EXPECT_EQ(Alphas(), All(0.f));
  EXPECT_FALSE(VibrationButtonActive());

  ASSERT_TRUE(settingsButton->Click());
  RunFrames(14);
  EXPECT_EQ(Alphas(), All(1.f));
  EXPECT_TRUE(SoundButtonClickable());
}

TEST_F(Settings, HiddenSettingsButtonClosesThePanelAndOpensAgainWhenShown) {
  Run();
  RunFrames(2);
  Open();
  ASSERT_TRUE(settingsButton->Click());
  RunFrames(14);
  settings->HideSettingsButton();
  EXPECT_FALSE(settingsButton->sceneObject().activeSelf());
  RunFrames(14);
  EXPECT_EQ(Alphas(), All(0.f));
  EXPECT_FALSE(VibrationButtonActive());
  settings->ShowSettingsButton();
  ASSERT_TRUE(settingsButton->Click());
  EXPECT_TRUE(settings->settingsOpened);
  RunFrames(14);
  EXPECT_EQ(Alphas(), All(1.f));
}

TEST_F(Settings, VibrationSwitchIsSavedAndTheHapticsObeyIt) {
  Run();
  RunFrames(2);
  Open();
  EXPECT_TRUE(haptics.enabled());
  EXPECT_EQ(settings->vibration->sprite, settings->vibrationOn);
  ASSERT_TRUE(settingsButton->Click());
  RunFrames(14);

  ASSERT_TRUE(settings->vibrationButton->Click());
  EXPECT_FALSE(SLS::Data().Settings.VibrationEnabled.Value());
  EXPECT_EQ(settings->vibration->sprite, settings->vibrationOff);
  EXPECT_FALSE(haptics.enabled());
  world->haptics().LightTap();
  EXPECT_EQ(haptics.lightTaps(), 0);
  EXPECT_NE(Stored(SaveLoadSystem::DataKey).find(R"("VibrationEnabled":{"Value":false})"),
            std::string::npos);

  // The next run applies the saved setting before its first frame is over.
  haptics.SetEnabled(true);  // the facility's own default
  Run();
  RunFrames(1);
  Open();
  EXPECT_FALSE(haptics.enabled());
  EXPECT_EQ(settings->vibration->sprite, settings->vibrationOff);
  world->haptics().MediumTap();
  EXPECT_EQ(haptics.mediumTaps(), 0);

  RunFrames(1);
  ASSERT_TRUE(settingsButton->Click());
  RunFrames(14);
  ASSERT_TRUE(settings->vibrationButton->Click());
  EXPECT_TRUE(haptics.enabled());
  world->haptics().LightTap();
  EXPECT_EQ(haptics.lightTaps(), 1);
}

TEST_F(Settings, SoundToggledTwiceIsBackWhereItStarted) {
  Run();
  RunFrames(2);
  Open();
  int changes = 0;
  SLS::Data().Settings.SoundEnabled.OnValueChanged.Subscribe([&changes](bool) { ++changes; });
  ASSERT_TRUE(settingsButton->Click());
  RunFrames(14);
  ASSERT_TRUE(settings->soundButton->Click());
  EXPECT_FALSE(SLS::Data().Settings.SoundEnabled.Value());
  EXPECT_EQ(settings->sound->sprite, settings->soundOff);
  ASSERT_TRUE(settings->soundButton->Click());
  EXPECT_TRUE(SLS::Data().Settings.SoundEnabled.Value());
  EXPECT_EQ(settings->sound->sprite, settings->soundOn);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(haptics.enabled());  // sound leaves the haptics alone
}

}  // namespace
