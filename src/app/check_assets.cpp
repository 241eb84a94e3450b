#include "app/check_assets.h"
#include "app/check_build_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/log.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

int CheckAssets(const std::filesystem::path& assetsRoot, std::FILE* out) {
  eng::ScopedLogCapture quiet;  // problems are printed below, once each
  eng::AssetDatabase assets(assetsRoot);
  eng::World world({nullptr, nullptr, nullptr, nullptr, &assets});

  std::vector<eng::LoadError> errors;
  const std::vector<std::string>& scenes = assets.BuildScenes(&errors);
  if (scenes.empty() && errors.empty()) {
    errors.push_back({"build.json", "", "scenes", "the build list holds no scenes"});
  }
  CheckBuildList(scenes, errors);
  for (const std::string& path : scenes) eng::LoadSceneFile(path, world, assets, errors);

  // Templates that no scene names yet are still designers' work: check them too.
  std::vector<std::string> templates;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           assetsRoot / "templates", std::filesystem::directory_options::none, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      templates.push_back(std::filesystem::relative(entry.path(), assetsRoot).generic_string());
    }
  }
  std::sort(templates.begin(), templates.end());
  for (const std::string& path : templates) {
    if (!assets.Failed(path)) assets.LoadTemplate(path, world, errors);  // else reported above
  }

  for (const eng::LoadError& e : errors) std::fprintf(out, "%s\n", e.ToString().c_str());
  std::fprintf(out, "checked %zu scenes and %zu templates: %zu problem%s\n", scenes.size(),
               templates.size(), errors.size(), errors.size() == 1 ? "" : "s");
  return static_cast<int>(errors.size());
}
