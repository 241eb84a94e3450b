// Assets made in code on first load (AssetDatabase::RegisterGenerated).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/assets.h"
#include "engine/mesh.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace {

using namespace eng;

// Registers two makers in the static part of AssetDatabase, then loads their paths through
// separate databases and compares the pointers and errors that come back. g_made ties it together:
// MakeTriangle raises it, SetUp sets it to zero before each test, and the tests read it to tell a
// new asset from a kept one. A mesh file on disk checks that ordinary loading works beside
// generated paths.
int g_made = 0;

std::unique_ptr<Asset> MakeTriangle() {
  ++g_made;
  auto m = std::make_unique<Mesh>();
  const Vec3 v[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  const uint32_t t[] = {0, 1, 2};
  m->SetVertices(v);
  m->SetTriangles(t);
  return m;
}

// Leaves g_made alone, so the error test can still expect a count of zero after this maker has
// run.
std::unique_ptr<Asset> MakeNothing() {
  return nullptr;
}

class GeneratedAssetsTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterMeshAssets();
    AssetDatabase::RegisterGenerated("test_generated/triangle", Mesh::kAssetKind, &MakeTriangle);
    AssetDatabase::RegisterGenerated("test_generated/nothing", Mesh::kAssetKind, &MakeNothing);
    root_ = std::filesystem::temp_directory_path() /
            ("br-generated-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(root_ / "meshes");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test loads it.
    std::ofstream(root_ / "meshes/file.json") << R"({"vertices": [[0,0,0],[0,1,0],[1,0,0]]})";
    g_made = 0;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // A database on its own (the loaders only need some world to hand on).
  std::unique_ptr<AssetDatabase> Fresh() { return std::make_unique<AssetDatabase>(root_); }
  // Each database is handed the same world_, and errors gathers over several calls, so a test can
  // check once at its end that it stayed empty.
  Asset* Load(AssetDatabase& db, std::string_view path, std::string_view kind,
              std::vector<LoadError>& errors) {
    return db.Load(path, kind, world_, errors);
  }

  std::filesystem::path root_;
  World world_;
};

TEST_F(GeneratedAssetsTest, MadeOncePerDatabaseAndKeptUnderItsPath) {
  std::vector<LoadError> errors;
  auto a = Fresh(), b = Fresh();
  Asset* first = Load(*a, "test_generated/triangle", Mesh::kAssetKind, errors);
  ASSERT_NE(first, nullptr) << FormatErrors(errors);
  EXPECT_EQ(first->path(), "test_generated/triangle");
  EXPECT_EQ(Load(*a, "test_generated/triangle", Mesh::kAssetKind, errors), first);
  EXPECT_EQ(g_made, 1);
  // Each world owns its assets: a second database makes its own.
  Asset* second = Load(*b, "test_generated/triangle", Mesh::kAssetKind, errors);
  ASSERT_NE(second, nullptr);
  // Both databases are still alive here, so different addresses mean two separate meshes and not
  // reused memory.
  EXPECT_NE(second, first);
  EXPECT_EQ(g_made, 2);
  // Files still load as before.
  EXPECT_NE(Load(*a, "meshes/file.json", Mesh::kAssetKind, errors), nullptr)
      << FormatErrors(errors);
  EXPECT_TRUE(errors.empty());
}

TEST_F(GeneratedAssetsTest, WrongKindOrEmptyMakerIsAnErrorNotACrash) {
  struct Case {
    const char* path;
    const char* kind;
    const char* message;
  };
  const Case cases[] = {
      {"test_generated/triangle", "material", "is a generated mesh, not a material"},
      {"test_generated/nothing", "mesh", "its generator made nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto db = Fresh();
    std::vector<LoadError> errors;
    EXPECT_EQ(Load(*db, c.path, c.kind, errors), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, c.message);
  }
  // The wrong kind has to be noticed from the kind given at registration, before the maker is
  // called; otherwise MakeTriangle would have raised this to 1.
  EXPECT_EQ(g_made, 0);
}

}  // namespace
