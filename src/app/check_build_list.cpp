/*
 * Checks the list by its paths alone, loading nothing: levels must follow the main scene and
 * differ from it.
 */
#include "app/check_build_list.h"

void CheckBuildList(const std::vector<std::string>& scenes, std::vector<eng::LoadError>& errors) {
  if (scenes.empty()) return;  // said already: the list holds no scenes
  if (scenes.size() == 1) {
    errors.push_back(
        {"build.json", "", "scenes",
         "the build list names no level scenes after the main scene '" + scenes.front() + "'"});
    return;
  }
  // Positions count from 0: {main, a, main} reports entry 2. A level listed twice passes.
  for (size_t i = 1; i < scenes.size(); ++i) {
    if (scenes[i] == scenes.front()) {
      errors.push_back({"build.json", "", "scenes",
                        "entry " + std::to_string(i) + " names the main scene '" + scenes.front() +
                            "' as a level"});
    }
  }
}
