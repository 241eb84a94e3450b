// Every integer designer field of every registered type states the values a file may give,
// and the loader refuses the others: what passes the asset check cannot stall or abort the
// game (a reward of two billion coins, a particle budget of two billion).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include "app/game_session.h"
#include "engine/assets.h"
#include "engine/component_type.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace {

using namespace eng;

// One row of the expected table; both ends belong to the range.
struct Stated {
  const char* type;
  const char* field;
  int min;
  int max;
};

// A new integer field joins this list with its range, or this test fails.
const Stated kRanges[] = {
    {"BattleStage", "_attacksToLoose", 0, 1000},
    {"CapsuleCollider", "direction", 0, 2},
    {"Canvas", "sortingOrder", -32768, 32767},
    {"EnemyPopIt", "_rewardOnDeath", 0, 360},
    {"ParticleSystem", "burstCount", 0, 10000},
    {"ParticleSystem", "maxParticles", 0, 10000},
    {"TutorialController", "currentTutorialNumber", 0, 1000},
};

// Compares the text of both names and gives null for a pair that has no row.
const Stated* Listed(const std::string& type, const std::string& field) {
  for (const Stated& s : kRanges) {
    if (type == s.type && field == s.field) return &s;
  }
  return nullptr;
}

// Checks in both directions: each registered integer field must have a row, and each row must
// still name a registered field, so a renamed or removed field fails too.
TEST(FieldRanges, EveryIntegerFieldOfEveryRegisteredTypeStatesItsRange) {
  RegisterEverything();
  for (const ComponentType* type : ComponentRegistry::Global().All()) {
    for (const FieldInfo& f : type->fields) {
      SCOPED_TRACE(std::string(type->name) + "." + f.name);
      const Stated* listed = Listed(type->name, f.name);
      if (!f.integer) {
        EXPECT_FALSE(listed) << "listed, but not an integer field";
        continue;
      }
      EXPECT_TRUE(f.ranged) << "an integer field without a range";
      // This one stops the test on failure, since the row is dereferenced just below.
      ASSERT_TRUE(listed) << "an integer field missing from kRanges";
      EXPECT_EQ(f.range.min, listed->min);
      EXPECT_EQ(f.range.max, listed->max);
    }
  }
  for (const Stated& s : kRanges) {
    SCOPED_TRACE(std::string(s.type) + "." + s.field);
    const ComponentType* type = ComponentRegistry::Global().Find(s.type);
    ASSERT_TRUE(type) << "no such registered type";
    EXPECT_TRUE(std::any_of(type->fields.begin(), type->fields.end(), [&](const FieldInfo& f) {
      return std::string(f.name) == s.field;
    })) << "no such field";
  }
}

TEST(FieldRanges, TheLoaderTakesBothEndsAndRefusesWhatLiesOutside) {
  RegisterEverything();
  AssetDatabase assets(std::filesystem::temp_directory_path());
  World world({nullptr, nullptr, nullptr, nullptr, &assets});
  // Builds a scene with one component holding one field and tells whether it loaded. The value is
  // a long long so that numbers too big for an int reach the loader as written. The component sits
  // on a child, which gives the path 'Stage/A' in the message.
  const auto load = [&](const Stated& s, long long value, std::vector<LoadError>& errors) {
    const std::string text = R"({"objects": [{"name": "Stage", "children": [{"name": "A",
        "components": [{"type": ")" +
                             std::string(s.type) + R"(", "fields": {")" + s.field +
                             "\": " + std::to_string(value) + "}}]}]}]}";
    return LoadSceneText(text, "level.json", world, assets, errors) != nullptr;
  };
  for (const Stated& s : kRanges) {
    SCOPED_TRACE(std::string(s.type) + "." + s.field);
    for (long long inside : {static_cast<long long>(s.min), static_cast<long long>(s.max)}) {
      std::vector<LoadError> errors;
      EXPECT_TRUE(load(s, inside, errors)) << FormatErrors(errors);
    }
    // The 1LL makes the sums long long, so a range ending at an int's limit would not overflow.
    // The last value, two to the 40th, has 32 zero low bits: cut down to an int it would become 0,
    // which lies in each listed range, so it must be refused before any narrowing.
    for (long long outside : {s.min - 1LL, s.max + 1LL, static_cast<long long>(INT_MAX),
                              static_cast<long long>(INT_MIN), 1LL << 40}) {
      // A fixed probe such as INT_MAX may be a legal value for a wide range, and is then passed
      // over.
      if (outside >= s.min && outside <= s.max) continue;
      // A fresh list for each value, so the count of one error belongs to this load alone.
      std::vector<LoadError> errors;
      EXPECT_FALSE(load(s, outside, errors));
      ASSERT_EQ(errors.size(), 1u) << FormatErrors(errors);
      // For Canvas.sortingOrder and 32768 the message ends in "must be from -32768 to 32767, found
      // 32768"; the value is shown as given in the file.
      EXPECT_EQ(errors[0].ToString(), "level.json: object 'Stage/A': field '" +
                                          std::string(s.type) + "." + s.field + "': must be from " +
                                          std::to_string(s.min) + " to " + std::to_string(s.max) +
                                          ", found " + std::to_string(outside));
    }
  }
}

}  // namespace
