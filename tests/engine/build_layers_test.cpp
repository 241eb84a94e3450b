// The project's physics layers in the build list (AssetDatabase::BuildScenes): names and
// contacts applied when the list is read, and a broken table refused with clear errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/physics.h"
#include "engine/scene_loader.h"

namespace {

using eng::Physics;

// Each test hands a layer table to Read, which wraps it in a one-file build list held in memory,
// has a fresh AssetDatabase parse it, keeps the scene list in the fixture and returns the errors.
// The layer names and contacts land in static Physics state, which outlives that database, so the
// tests query Physics afterwards. For the same reason the destructor resets the contacts and
// blanks layers 20 and 21, the two the tests name.
class BuildLayers : public ::testing::Test {
 protected:
  ~BuildLayers() override {
    Physics::ResetLayerContacts();
    Physics::SetLayerName(20, "");
    Physics::SetLayerName(21, "");
  }
  // Reads a build list holding `layers`; returns the errors.
  std::vector<eng::LoadError> Read(const std::string& layers) {
    eng::AssetDatabase db("/nonexistent");
    // The table is spliced in as raw JSON, so a case may pass an object where a list belongs and
    // still form a well-formed file.
    db.AddMemoryFile("build.json", R"({"scenes": ["scenes/main.json"], "layers": )" + layers + "}");
    std::vector<eng::LoadError> errors;
    scenes = db.BuildScenes(&errors);
    return errors;
  }
  std::vector<std::string> scenes;
};

TEST_F(BuildLayers, NamesAndContactsApplyWhenTheListIsRead) {
  const auto errors = Read(R"([{"layer": 20, "name": "Bubbles", "touches": []},
                               {"layer": 21, "name": "Sparks", "touches": ["Default", 21]}])");
  EXPECT_TRUE(errors.empty()) << eng::FormatErrors(errors);
  EXPECT_EQ(scenes, std::vector<std::string>{"scenes/main.json"});
  EXPECT_EQ(Physics::NameToLayer("Bubbles"), 20);
  EXPECT_EQ(Physics::NameToLayer("Sparks"), 21);
  // An empty "touches" list cuts the layer off from itself too, not just from others.
  EXPECT_FALSE(Physics::LayersTouch(20, 0));
  EXPECT_FALSE(Physics::LayersTouch(20, 20));
  // "Default" resolves to layer 0; names and numbers may be mixed in one list.
  EXPECT_TRUE(Physics::LayersTouch(21, 0));
  EXPECT_TRUE(Physics::LayersTouch(21, 21));
  EXPECT_FALSE(Physics::LayersTouch(21, 5)) << "21 lists only Default and itself";
  EXPECT_TRUE(Physics::LayersTouch(5, 6)) << "layers not listed touch every layer";
}

TEST_F(BuildLayers, ABrokenTableIsRefusedWithItsReason) {
  struct Case {
    const char* layers;
    const char* says;  // part of the message
  };
  const Case cases[] = {
      {R"({"layer": 8})", "must be a list"},
      {R"([{"name": "NoNumber"}])", "\"layer\" number in 0..31"},
      {R"([{"layer": 32}])", "\"layer\" number in 0..31"},
      {R"([{"layer": 20, "name": 7}])", "non-empty string"},
      {R"([{"layer": 20, "touches": 0}])", "must be a list of layers"},
      {R"([{"layer": 20, "touches": ["Nowhere"]}])", "neither a layer number"},
      {R"([{"layer": 20, "touches": [99]}])", "neither a layer number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layers);
    const auto errors = Read(c.layers);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(eng::FormatErrors(errors).find(c.says), std::string::npos)
        << eng::FormatErrors(errors);
    EXPECT_EQ(scenes.size(), 1u) << "the scene list itself still reads";
    // Nothing is reset between cases, so a contact change leaked by an earlier case would also
    // fail here.
    EXPECT_TRUE(Physics::LayersTouch(20, 0)) << "a refused entry changes no contacts";
  }
}

}  // namespace
