// A data folder written by an older or a newer build of the game, read by this one through
// the real preference file at start-up: what this build knows is kept, what it lacks takes
// the defaults, nothing is reported as damage, and the other build's own preference keys
// survive this build's writes (its unknown document members do not: save_document.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/game_session.h"
#include "core/save_data.h"
#include "core/save_document.h"
#include "core/save_load_system.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(OtherBuilds, ADataFolderFromAnOlderOrNewerBuildLoadsAndKeepsWhatItKnows) {
  struct Case {
    const char* name;
    const char* document;  // under "Data"
    int level, coins;
    bool sound, vibration;
  };
  const Case cases[] = {
      {"an older build: no Settings, no TutorialData, no TutorialShown",
       R"({"Game":{"Level":{"Value":2},"Coins":{"Value":40}}})", 2, 40, true, true},
      {"an older build: only the coins", R"({"Game":{"Coins":{"Value":7}}})", 0, 7, true, true},
      {"a newer build: extra records, members and value holders",
       R"({"Game":{"Level":{"Value":6},"Coins":{"Value":300,"Since":12},"Gems":{"Value":3},)"
       R"("Skins":{"Value":[{"id":"hat"}]}},"Settings":{"SoundEnabled":{"Value":false},)"
       R"("MusicVolume":{"Value":0.5},"VibrationEnabled":{"Value":true}},)"
       R"("TutorialData":{"Passed":{"Value":[0,1]},"Seen":{"Value":[2]}},)"
       R"("Shop":{"Owned":{"Value":["hat"]}},"Version":4})",
       6, 300, false, true},
  };
  const TempFolder folder("builds");
  ASSERT_TRUE(folder.made());
  const fs::path& root = folder.path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root / c.name;
    fs::create_directories(dir);
    // The other build's file: its document, this build's analytics counter and a key of
    // its own that this build never reads.
    nlohmann::json file = {{"Data", c.document}, {"AH_GA_Level", 9}, {"Ads.Consent", "granted"}};
    std::ofstream(dir / "prefs.json") << file.dump(2) << '\n';

    eng::ScopedLogCapture logged;
    {
      GameSession session(dir, eng::AssetDatabase::DefaultRoot());
      ASSERT_TRUE(session.Start());
      for (int frame = 0; frame < 30; ++frame) session.world().Frame(1.f / 60.f);
      const SaveLoadData& data = SLS::Data();
      EXPECT_EQ(data.Game.Level.Value(), c.level);
      EXPECT_EQ(data.Game.Coins.Value(), c.coins);
      EXPECT_EQ(data.Settings.SoundEnabled.Value(), c.sound);
      EXPECT_EQ(data.Settings.VibrationEnabled.Value(), c.vibration);
      EXPECT_FALSE(session.prefs().HasKey(SaveLoadSystem::UnreadableKey));
      SLS::Data().Game.Coins.SetValue(c.coins + 1);
    }
    EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Warning), 0);
    EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 0);
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt")) << "nothing was damaged";

    // This build's write: the whole tree as it knows it, the other build's key untouched.
    const eng::FilePreferenceStore again(dir);
    SaveLoadData read;
    ASSERT_TRUE(SaveDocument::Read(again.GetString(SaveLoadSystem::DataKey, ""), read).ok());
    EXPECT_EQ(read.Game.Level.Value(), c.level);
    EXPECT_EQ(read.Game.Coins.Value(), c.coins + 1);
    EXPECT_EQ(read.Settings.SoundEnabled.Value(), c.sound);
    EXPECT_EQ(again.GetString("Ads.Consent", ""), "granted");
  }
}

}  // namespace
