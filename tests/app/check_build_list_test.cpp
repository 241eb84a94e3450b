// The asset check on small asset folders: a build list that could not run a level, and a
// broken template that many objects name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/check_assets.h"

namespace {

namespace fs = std::filesystem;

// Runs the check on a folder holding `files` and returns what it printed.
std::string Check(const std::map<std::string, std::string>& files) {
  // The folder carries the running test's name, so two tests of this suite running side by side do
  // not write into each other's files. Calls within one test share it, one after the other.
  const fs::path root =
      fs::temp_directory_path() /
      ("br-check-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
  // Files left by a run that stopped halfway would otherwise be checked too and change the counts.
  fs::remove_all(root);
  for (const auto& [path, text] : files) {
    // The keys are paths relative to the root; for "build.json" the parent is the root itself, so
    // this also makes the root. The temporary stream closes at the end of its statement, which
    // puts the text on disk before the check reads it.
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  }
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  CheckAssets(root, out);
  // The memory stream sets buffer and size reliably only once it is flushed or closed, so the
  // close must come before the string is built. The buffer then belongs to the caller, hence the
  // free.
  std::fclose(out);
  std::string printed(buffer, size);
  std::free(buffer);
  fs::remove_all(root);
  return printed;
}

const char* kEmptyScene = R"({"objects": []})";
// The least main scene whose levels' rides can be checked: a rig with its camera.
const char* kMainScene =
    R"({"objects": [{"name": "Player", "components": [{"type": "Player"}],
        "children": [{"name": "Camera", "position": [0, 1.7, 0],
                      "components": [{"type": "Camera"}]}]}]})";

TEST(CheckBuildList, AListThatCouldNotRunALevelIsReported) {
  struct Case {
    const char* what;
    const char* list;
    std::string printed;
  };
  // All three files are on disk in each case and only the list differs. The count of scenes
  // therefore follows the list's entries: 1 when l1.json is not named, 3 when the main scene is
  // named twice. Entries are numbered from 0.
  const Case cases[] = {
      {"a main scene and levels", R"({"scenes": ["scenes/main.json", "scenes/l1.json"]})",
       "checked 2 scenes and 0 templates: 0 problems\n"},
      {"no level scenes", R"({"scenes": ["scenes/main.json"]})",
       "build.json: field 'scenes': the build list names no level scenes after the main scene "
       "'scenes/main.json'\n"
       "checked 1 scenes and 0 templates: 1 problem\n"},
      {"the main scene as a level",
       R"({"scenes": ["scenes/main.json", "scenes/l1.json", "scenes/main.json"]})",
       "build.json: field 'scenes': entry 2 names the main scene 'scenes/main.json' as a level\n"
       "checked 3 scenes and 0 templates: 1 problem\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check({{"build.json", c.list},
                     {"scenes/main.json", kMainScene},
                     {"scenes/l1.json", kEmptyScene}}),
              c.printed);
  }
}

TEST(CheckBuildList, ATemplateCycleIsOneProblemHoweverOftenItIsNamed) {
  std::string level = R"({"objects": [)";
  // Makes E0 to E359, all naming the same broken template, with a comma before each but the first.
  for (int i = 0; i < 360; ++i) {
    level += (i ? "," : "") +
             std::string(R"({"template": {"asset": "templates/a.json"}, "name": "E)") +
             std::to_string(i) + "\"}";
  }
  level += "]}";
  const std::string printed = Check({
      {"build.json", R"({"scenes": ["scenes/main.json", "scenes/l1.json"]})"},
      {"scenes/main.json", kMainScene},
      {"scenes/l1.json", level},
      {"templates/a.json",
       R"({"objects": [{"name": "A", "children": [{"template": {"asset": "templates/b.json"}}]}]})"},
      {"templates/b.json",
       R"({"objects": [{"name": "B", "children": [{"template": {"asset": "templates/a.json"}}]}]})"},
  });
  // The lines run from the inside out: the cycle shows when b names a again, then b fails, then a,
  // then the level. The 360 objects share one line, E0 plus 359 more, so the total is 4 problems.
  // The '?' stands for a child that has no name.
  EXPECT_EQ(printed,
            "templates/a.json: template cycle: templates/a.json -> templates/b.json -> "
            "templates/a.json\n"
            "templates/b.json: object 'B/?': field 'template': cannot load template "
            "'templates/a.json'\n"
            "templates/a.json: object 'A/?': field 'template': cannot load template "
            "'templates/b.json'\n"
            "scenes/l1.json: object 'E0': field 'template': cannot load template "
            "'templates/a.json' (named 359 more times in this file)\n"
            "checked 2 scenes and 2 templates: 4 problems\n");
}

}  // namespace

TEST(CheckBuildList, AnUnknownBuiltInSpriteIsReportedWhereverItIsNamed) {
  const char* image = R"({"objects": [{"name": "Icon", "components": [
      {"type": "Image", "fields": {"sprite": "builtin/rign"}}]}]})";
  const char* fine = R"({"objects": [{"name": "Ring", "components": [
      {"type": "Image", "fields": {"sprite": "builtin/ring"}}]}]})";
  // No scene names either template, yet both are counted and the bad one is reported, so templates
  // are checked on their own account. The correctly spelled ring gives no line.
  EXPECT_EQ(Check({{"build.json", R"({"scenes": ["scenes/main.json", "scenes/l1.json"]})"},
                   {"scenes/main.json", kMainScene},
                   {"scenes/l1.json", image},
                   {"templates/ring.json", fine},
                   {"templates/icon.json", image}}),
            "scenes/l1.json: field 'sprite': no built-in sprite 'builtin/rign'\n"
            "templates/icon.json: field 'sprite': no built-in sprite 'builtin/rign'\n"
            "checked 2 scenes and 2 templates: 2 problems\n");
}
