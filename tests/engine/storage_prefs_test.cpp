#include "engine/storage_prefs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/log.h"

namespace eng {
namespace {

// The browser's storage as far as the store can tell: items under names, and a quota on
// the bytes of all items together, past which a write is refused.
class QuotaStorage final : public KeyValueStorage {
 public:
  explicit QuotaStorage(size_t quota) : quota_(quota) {}
  bool Read(std::string_view key, std::string& text) override {
    auto it = items.find(std::string(key));
    if (it == items.end()) return false;
    text = it->second;
    return true;
  }
  bool Write(std::string_view key, std::string_view text) override {
    size_t used = text.size();
    for (const auto& [name, held] : items) {
      if (name != key) used += held.size();
    }
    if (used > quota_) return false;
    items[std::string(key)] = std::string(text);
    return true;
  }
  std::map<std::string, std::string> items;

 private:
  size_t quota_;
};

constexpr const char* kItem = "bubbleride.prefs";

// A damaged item is copied aside before anything is written over it; when the storage has
// no room for the copy, the item stays as it was for the whole session.
TEST(StoragePrefs, ADamagedItemIsCopiedAsideOrLeftAloneWhenTheCopyIsRefused) {
  struct Case {
    const char* name;
    size_t quota;
    bool copied;
  };
  const std::string damaged =
      R"({"AH_GA_Level": 4, "Data": "progress", "bad": [)" + std::string(3000, ' ') + "1]}";
  const Case cases[] = {
      {"room for the copy", 100000, true},
      {"no room for a second copy", damaged.size() + 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuotaStorage storage(c.quota);
    storage.items[kItem] = damaged;
    ScopedLogCapture capture;
    StoragePreferenceStore store(storage, kItem);
    EXPECT_EQ(store.GetInt("AH_GA_Level", 0), 4) << "what could be read is kept";
    EXPECT_EQ(store.LeavesItemAlone(), !c.copied);
    ASSERT_EQ(capture.sink().CountAt(LogLevel::Error), 1);
    const std::string& error = capture.Lines()[0].message;
    EXPECT_NE(error.find("\"bad\""), std::string::npos) << error;
    EXPECT_NE(
        error.find(c.copied ? "kept aside as bubbleride.prefs.corrupt" : "refused to store a copy"),
        std::string::npos)
        << error;

    store.SetInt("AH_GA_Level", 5);
    store.Save();
    store.Tick(5.0f);
    if (c.copied) {
      EXPECT_EQ(storage.items.at("bubbleride.prefs.corrupt"), damaged);
      EXPECT_EQ(storage.items.at(kItem), R"({"AH_GA_Level":5,"Data":"progress"})");
    } else {
      EXPECT_EQ(storage.items.count("bubbleride.prefs.corrupt"), 0u);
      EXPECT_EQ(storage.items.at(kItem), damaged) << "written over";
    }
    EXPECT_EQ(capture.sink().CountAt(LogLevel::Error), 1);
  }
}

TEST(StoragePrefs, EarlierCopiesAndTextKeptAsideAreNeverReplaced) {
  QuotaStorage storage(100000);
  storage.items["bubbleride.prefs.corrupt"] = "first damage";
  storage.items[kItem] = "second damage";
  ScopedLogCapture capture;
  StoragePreferenceStore store(storage, kItem);
  EXPECT_EQ(storage.items.at("bubbleride.prefs.corrupt"), "first damage");
  EXPECT_EQ(storage.items.at("bubbleride.prefs.corrupt.1"), "second damage");

  std::string where;
  ASSERT_TRUE(store.KeepAside("unreadable text", where));
  EXPECT_EQ(where, "bubbleride.prefs.unreadable");
  ASSERT_TRUE(store.KeepAside("other text", where));
  EXPECT_EQ(where, "bubbleride.prefs.unreadable.1");
  EXPECT_EQ(storage.items.at("bubbleride.prefs.unreadable"), "unreadable text");
}

}  // namespace
}  // namespace eng
