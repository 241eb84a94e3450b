// The saved document written and read back, and the largest level of the build list loaded
// from its file (parse, objects, components, fields; no activation).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/save_data.h"
#include "core/save_document.h"
#include "engine/assets.h"
#include "engine/prefs.h"
#include "engine/scene_loader.h"
#include "engine/scene_manager.h"
#include "engine/world.h"

namespace {

// Both save benchmarks call this, so writing and reading are timed on the same content: level 7,
// 123456 coins and twelve passed entries, 0 to 11.
void FillSave(SaveLoadData& data) {
  data.Game.Level.Load(7);
  data.Game.Coins.Load(123456);
  std::vector<int> passed;
  for (int i = 0; i < 12; ++i) passed.push_back(i);
  data.TutorialData.Passed.Load(passed);
}

void SaveWrite(benchmark::State& state) {
  SaveLoadData data;
  FillSave(data);
  for (auto _ : state) {
    // The string is made anew in each pass, so its allocation and release count towards the time.
    std::string text = SaveDocument::Write(data);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(SaveWrite)->Name("Save.Write");

void SaveRead(benchmark::State& state) {
  SaveLoadData data;
  FillSave(data);
  const std::string text = SaveDocument::Write(data);
  for (auto _ : state) {
    // Each pass reads into a new tree, so nothing carries over from the pass before; building and
    // destroying that tree is timed too.
    SaveLoadData read;
    SaveDocument::ReadResult result = SaveDocument::Read(text, read);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(SaveRead)->Name("Save.Read");

// The build list's level with the largest file.
std::string LargestLevel(eng::World& world) {
  eng::SceneManager& scenes = world.sceneManager();
  std::string best;
  uintmax_t bestSize = 0;
  // Counting starts at 1, so entry 0 of the build list is never a candidate.
  for (int i = 1; i < scenes.buildSceneCount(); ++i) {
    const std::string path = scenes.BuildScenePath(i);
    std::error_code ec;
    // With the error code a missing file is skipped instead of throwing. The strict comparison
    // below keeps the earlier of two equal sizes and never picks an empty file, so the result can
    // be an empty path.
    const uintmax_t size = std::filesystem::file_size(world.assets().root() / path, ec);
    if (!ec && size > bestSize) {
      bestSize = size;
      best = path;
    }
  }
  return best;
}

void LevelLoad(benchmark::State& state) {
  eng::MemoryPreferenceStore prefs;
  auto world = std::make_unique<eng::World>(eng::Services{.prefs = &prefs});
  const std::string path = LargestLevel(*world);
  if (path.empty()) {
    state.SkipWithError("no level in the build list");
    return;
  }
  state.SetLabel(path);
  for (auto _ : state) {
    std::vector<eng::LoadError> errors;
    // The scene is destroyed at the end of each pass, so its teardown is timed along with the
    // load.
    std::unique_ptr<eng::Scene> scene = eng::LoadSceneFile(path, *world, world->assets(), errors);
    if (!scene) {
      state.SkipWithError("the level did not load");
      return;
    }
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(LevelLoad)->Name("Level.Load(largest)")->Unit(benchmark::kMillisecond);

}  // namespace
