// The scene and template loader on arbitrary text, with every shipped component type and
// asset kind registered. Each input is read twice into a fresh world and asset database:
// as a scene from memory, and as the template "input.json" beside the shipped assets (so a
// reference to itself is a cycle). A rejected input must say why and leave the loaded
// state as it was: no scene added, no template cached, the shipped templates still loading.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_session.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kInput = "input.json";

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "scene_loader_fuzz: %s\n", what);
  std::abort();
}

// The shipped assets seen through a folder in memory, with room for the input file.
const fs::path& Root() {
  static const fs::path root = [] {
    const fs::path shipped = fs::absolute(eng::AssetDatabase::DefaultRoot());
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The fuzzer ends without running exit handlers, so each run clears what runs that are
    // gone left behind.
    const std::string prefix = "br-scene-fuzz-";
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      if (!fs::exists("/proc/" + name.substr(prefix.size()))) fs::remove_all(entry.path(), ec);
    }
    fs::path dir = base / (prefix + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped)) {
      fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
    }
    return dir;
  }();
  return root;
}

bool ErrorsSayWhy(const std::vector<eng::LoadError>& errors) {
  if (errors.empty()) return false;
  for (const eng::LoadError& e : errors) {
    if (e.message.empty()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterEverything();
  Root();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::ScopedLogCapture quiet;
  {
    std::ofstream out(Root() / kInput, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  eng::AssetDatabase assets(Root());
  eng::World world({nullptr, nullptr, nullptr, nullptr, &assets});
  const size_t scenes = world.scenes().size();

  // As a scene, from memory.
  {
    std::vector<eng::LoadError> errors;
    std::unique_ptr<eng::Scene> scene =
        eng::LoadSceneText(text, "fuzz.json", world, assets, errors);
    Check(scene ? errors.empty() : ErrorsSayWhy(errors), "a scene's result and errors disagree");
    Check(world.scenes().size() == scenes, "loading a scene changed the world's scenes");
  }

  // As a template, from the file: cached only when accepted, the same answer every time.
  std::vector<eng::LoadError> errors;
  eng::ObjectTemplate* first = assets.LoadTemplate(kInput, world, errors);
  Check(first ? errors.empty() : ErrorsSayWhy(errors), "a template's result and errors disagree");
  std::vector<eng::LoadError> again;
  eng::ObjectTemplate* second = assets.LoadTemplate(kInput, world, again);
  Check(second == first && (first ? again.empty() : ErrorsSayWhy(again)),
        "a second load of the template answered differently");
  Check(world.scenes().size() == scenes, "loading a template changed the world's scenes");

  // The loader's own state is back: a shipped template loads without a false cycle.
  std::vector<eng::LoadError> shipped;
  Check(assets.LoadTemplate("templates/coin.json", world, shipped) && shipped.empty(),
        "the shipped coin template no longer loads");
  return 0;
}
