// Packed files served from memory (AssetDatabase::AddMemoryFile): the browser build's only
// source of assets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/scene_loader.h"

namespace {

using eng::AssetDatabase;

// Checks how AssetDatabase answers once files have been added with AddMemoryFile. The fixture puts
// one real material file in a temporary folder, so a test can tell an answer from disk from one
// out of memory. Each test opens its own database on that folder.
class AssetMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        std::filesystem::temp_directory_path() /
        ("br_asset_memory_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(root_ / "materials");
    std::ofstream(root_ / "materials/disk.json") << R"({"shader": "unlit"})";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

TEST_F(AssetMemoryTest, OnceAFileIsInMemoryTheFolderIsNeverRead) {
  AssetDatabase db(root_);
  std::string out, error;
  ASSERT_TRUE(db.ReadText("materials/disk.json", out, error)) << error;

  // The explicit length 8 keeps the whole text: built from the literal alone, the string would end
  // at the NUL, after 4 bytes.
  const std::string bytes("\x89PNG\0\r\n\xff", 8);  // binary, with a NUL inside
  db.AddMemoryFile("textures/a.png", bytes);
  ASSERT_TRUE(db.ReadText("textures/a.png", out, error)) << error;
  EXPECT_EQ(out, bytes);

  // This path was read from disk above, so the file exists and only the added memory file accounts
  // for the refusal.
  EXPECT_FALSE(db.ReadText("materials/disk.json", out, error));
  EXPECT_NE(error.find("materials/disk.json"), std::string::npos) << error;
}

TEST_F(AssetMemoryTest, PathsThatLeaveTheFolderAreRefusedInMemoryToo) {
  AssetDatabase db(root_);
  db.AddMemoryFile("a.json", "{}");
  for (const char* path : {"", "/a.json", "../a.json", "x//a.json", "x\\a.json"}) {
    // Fresh strings for each path, so a message left by an earlier one cannot satisfy the check.
    std::string out, error;
    EXPECT_FALSE(db.ReadText(path, out, error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
}

TEST_F(AssetMemoryTest, LoadersReadThePackedFileAndALaterFileReplacesAnEarlierOne) {
  AssetDatabase db(root_);
  db.AddMemoryFile("materials/m.json", R"({"shader": "lit"})");
  db.AddMemoryFile("materials/m.json", R"({"shader": "sky", "color": [1, 0, 0, 1]})");
  std::vector<eng::LoadError> errors;
  const eng::Material* m = db.LoadMaterial("materials/m.json", errors);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(m->shader, "sky");
  EXPECT_FLOAT_EQ(m->color.g, 0.f);
}

}  // namespace
