// A test's own assets folder under the temporary folder, with a world whose asset database
// reads it: a test writes the files it needs, then loads scene text against them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

class AssetFolderTest : public testing::Test {
 protected:
  // Makes an empty folder named after `prefix`, the seed and the running test.
  void MakeFolder(const std::string& prefix) {
    root_ = std::filesystem::temp_directory_path() /
            (prefix + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "templates");
  }
  // The asset database and the world, once the files are written.
  void OpenWorld() {
    assets_ = std::make_unique<eng::AssetDatabase>(root_);
    world_ = std::make_unique<eng::World>(
        eng::Services{nullptr, nullptr, nullptr, nullptr, assets_.get()});
  }
  void TearDown() override {
    world_.reset();
    assets_.reset();
    std::filesystem::remove_all(root_);
  }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(root_ / path) << text;
  }
  std::unique_ptr<eng::Scene> Load(const std::string& text, std::vector<eng::LoadError>& errors) {
    return eng::LoadSceneText(text, "level.json", *world_, *assets_, errors);
  }

  std::filesystem::path root_;
  std::unique_ptr<eng::AssetDatabase> assets_;
  std::unique_ptr<eng::World> world_;
};
