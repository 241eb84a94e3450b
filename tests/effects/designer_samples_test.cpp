// Every component type the game registers is used by a shipped scene or template, or, for the
// designer tools the shipped game has no place for, by a sample scene under tests/data/samples;
// and each sample loads, runs, and does its job when its operations are pressed the way a
// designer's layout would press them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "effects/animation_tester_animator.h"
#include "effects/animation_tester_legacy.h"
#include "effects/curve_shape_deformer.h"
#include "effects/mini_scene_helper.h"
#include "effects/simple_blend_shape.h"
#include "engine/assets.h"
#include "engine/camera.h"
#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/scene.h"
#include "engine/scene_loader.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/custom_levels_provider.h"
#include "game/prefab_levels_provider.h"
#include "ui/canvas_group_ui.h"
#include "ui/progress_bar.h"
#include "ui/stage_demo_form.h"
#include "ui/stage_progress.h"
#include "ui/stars_ui.h"
#include "ui/start_form.h"

namespace {

namespace fs = std::filesystem;

// Beside the shipped assets' folder, so that the test runs from any working directory.
fs::path Samples() {
  return eng::AssetDatabase::DefaultRoot().parent_path() / "tests" / "data" / "samples";
}

// Every component type named in the scene and template files under `root`.
void CollectTypes(const fs::path& root, std::set<std::string>& types) {
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
    if (!o.is_object()) return;
    if (o.contains("components") && o["components"].is_array()) {
      for (const auto& c : o["components"]) {
        if (c.is_object() && c.contains("type") && c["type"].is_string()) {
          types.insert(c["type"].get<std::string>());
        }
      }
    }
    for (const char* list : {"objects", "children"}) {
      if (o.contains(list) && o[list].is_array()) {
        for (const auto& child : o[list]) walk(child);
      }
    }
  };
  for (const char* folder : {"scenes", "templates"}) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      walk(nlohmann::json::parse(text.str(), nullptr, false));
    }
  }
}

TEST(DesignerSamples, EveryRegisteredTypeIsUsedByAShippedAssetOrASample) {
  std::set<std::string> shipped, samples;
  CollectTypes(eng::AssetDatabase::DefaultRoot(), shipped);
  CollectTypes(Samples(), samples);
  const auto& types = eng::ComponentRegistry::Global().All();
  ASSERT_GT(types.size(), 50u);
  for (const eng::ComponentType* type : types) {
    EXPECT_TRUE(shipped.count(type->name) || samples.count(type->name))
        << type->name << " is used by no shipped scene or template and by no sample";
  }
}

// A world on the samples folder with one sample scene loaded and live.
class SampleScene : public testing::Test {
 protected:
  SampleScene() : assets(Samples()) {}
  ~SampleScene() override { world.reset(); }

  // Null (with the load errors reported) when the file does not load.
  eng::Scene* Load(const char* name) {
    world.reset();
    world = std::make_unique<eng::World>(eng::Services{.assets = &assets});
    std::vector<eng::LoadError> errors;
    std::unique_ptr<eng::Scene> loaded =
        eng::LoadSceneFile(std::string("scenes/") + name, *world, assets, errors);
    EXPECT_TRUE(loaded) << eng::FormatErrors(errors);
    if (!loaded) return scene = nullptr;
    eng::Scene& live = world->AddScene(std::move(loaded));
    world->ActivateScene(live);
    return scene = &live;
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.f + 0.5f); ++i) world->Frame(1.f / 60.f);
  }
  template <class T>
  T& Get(const char* path) {
    eng::SceneObject* o = scene->Find(path);
    EXPECT_TRUE(o) << path;
    T* c = o ? o->GetComponent<T>() : nullptr;
    EXPECT_TRUE(c) << path;
    return *c;
  }
  // Presses a named operation the way a layout binding or a clip event does.
  static void Press(eng::Component& c, const char* name, int arg = 0) {
    for (const eng::MethodInfo& m : c.type().methods) {
      if (std::string(m.name) != name) continue;
      eng::MethodCall call;
      call.intValue = arg;
      m.invoke(c, call);
      return;
    }
    ADD_FAILURE() << c.type().name << " has no operation " << name;
  }

  eng::AssetDatabase assets;
  std::unique_ptr<eng::World> world;
  eng::Scene* scene = nullptr;
  eng::ScopedLogCapture logs;
};

TEST_F(SampleScene, EverySampleLoadsAndRunsWithoutAWarning) {
  for (const char* name :
       {"showcase.json", "deformers.json", "level_providers.json", "widgets.json"}) {
    SCOPED_TRACE(name);
    logs.sink().Clear();
    if (!Load(name)) continue;
    Run(2.f);
    EXPECT_EQ(logs.sink().CountAt(eng::LogLevel::Warning), 0);
    for (const auto& line : logs.Lines()) ADD_FAILURE() << line.message;
    EXPECT_EQ(logs.sink().CountAt(eng::LogLevel::Error), 0);
  }
}

// The showcase hides until started, moves the camera between its points, and its testers
// play their clips; the separator lets go of the objects filed under it.
TEST_F(SampleScene, TheShowcaseMovesTheCameraAndPlaysItsTesters) {
  ASSERT_TRUE(Load("showcase.json"));
  Run(0.1f);
  auto& helper = Get<MiniSceneHelper>("Showcase");
  EXPECT_FALSE(helper.sceneObject().activeSelf());
  Press(helper, "StartScene");
  EXPECT_TRUE(helper.sceneObject().activeSelf());
  helper.SetCamera(1, 0.5f);
  Run(0.6f);
  const eng::Transform& camera = eng::Camera::main()->transform();
  EXPECT_LT(glm::distance(camera.position(), scene->Find("Showcase/Side")->transform().position()),
            1e-3f);

  auto& bouncer = Get<AnimationTester_Animator>("Showcase/Bouncer");
  Press(bouncer, "Init");
  Press(bouncer, "Play");
  Run(0.25f);
  EXPECT_GT(bouncer.transform().localPosition().y, 0.5f);
  auto& spinner = Get<AnimationTester_Legacy>("Showcase/Spinner");
  Press(spinner, "Init");
  Press(spinner, "Play");
  Run(0.25f);
  EXPECT_GT(std::abs(eng::QuatToEuler(spinner.transform().localRotation()).y), 45.f);

  EXPECT_EQ(scene->Find("---- Props ----")->transform().childCount(), 0u);
  EXPECT_TRUE(scene->Find("Rock"));
}

// Studs rise as the turning effector passes them and settle behind it; the ball bulges to
// one side once, and the morph stands halfway between its two shapes.
TEST_F(SampleScene, TheDeformersBendTheirShapes) {
  ASSERT_TRUE(Load("deformers.json"));
  float highest = 0.f, lowest = 1.f;
  for (int frame = 0; frame < 180; ++frame) {
    Run(1.f / 60.f);
    const float y = scene->Find("Studs/Stud 2")->transform().position().y;
    highest = std::max(highest, y);
    if (frame > 60) lowest = std::min(lowest, y);
  }
  EXPECT_GT(highest, 0.4f);
  EXPECT_LT(lowest, 0.1f);

  auto& bulge = Get<eng::MeshFilter>("Bulge");
  const eng::Mesh& shared = *bulge.sharedMesh();
  ASSERT_TRUE(bulge.hasInstance());
  EXPECT_GT(bulge.mesh().bounds().size().x, shared.bounds().size().x + 0.2f);

  const eng::Mesh& morph = Get<eng::MeshFilter>("Morph").mesh();
  EXPECT_NEAR(morph.vertices()[1].x, 1.5f, 1e-4f);
  EXPECT_NEAR(morph.vertices()[0].y, -0.25f, 1e-4f);
}

// The template provider makes a copy of its level and reports it; the in-scene one only
// reports.
TEST_F(SampleScene, TheLevelProvidersReportTheirLevels) {
  ASSERT_TRUE(Load("level_providers.json"));
  int loaded = 0;
  auto& prefab = Get<PrefabLevelsProvider>("Template Levels");
  prefab.SubscribeOnLevelLoaded([&loaded] { ++loaded; });
  EXPECT_EQ(prefab.LevelsCount(), 1);
  prefab.LoadLevel(0);
  EXPECT_EQ(loaded, 1);
  ASSERT_TRUE(prefab.currentLevel);
  EXPECT_EQ(prefab.currentLevel->name(), "Sample Level");
  auto& custom = Get<CustomLevelsProvider>("Level In Scene");
  custom.SubscribeOnLevelLoaded([&loaded] { ++loaded; });
  custom.LoadLevel(3);
  EXPECT_EQ(loaded, 2);
}

// The widgets nothing in the game calls, pressed from a layout: a fading panel, a row of
// stars, the start form, the demo form's bar, the stage row and the loading text.
TEST_F(SampleScene, TheWidgetsAnswerTheirOperations) {
  ASSERT_TRUE(Load("widgets.json"));
  Run(0.1f);
  auto& panel = Get<CanvasGroupUI>("Canvas/Panel");
  panel.Show();
  Run(0.4f);
  EXPECT_EQ(panel.CanvasGroup()->alpha, 1.f);

  Press(Get<Morvek::UI::StarsUI>("Canvas/Panel/Stars"), "SetCount", 2);
  EXPECT_EQ(Get<eng::ui::Image>("Canvas/Panel/Stars/Star 2").sprite, "builtin/star");
  EXPECT_EQ(Get<eng::ui::Image>("Canvas/Panel/Stars/Star 3").sprite, "builtin/circle");

  auto& start = Get<StartForm>("Canvas/Start");
  Press(start, "InitInternal");
  Press(start, "ShowInternal");
  EXPECT_EQ(Get<eng::ui::Text>("Canvas/Start/Level Panel").text, "0");
  Run(0.6f);
  EXPECT_FALSE(scene->Find("Canvas/Start/Level Panel")->activeSelf());

  Get<Morvek::UI::ProgressBar>("Canvas/Stage Demo/Bar").SetProgress(0.5f);
  Press(Get<StageDemoForm>("Canvas/Stage Demo"), "ShowInternal");
  EXPECT_EQ(Get<eng::ui::Image>("Canvas/Stage Demo/Bar").fillAmount, 0.f);

  auto& stages = Get<StageProgress>("Canvas/Stages");
  Press(stages, "InitInternal");
  Press(stages, "EndStage", 1);
  EXPECT_EQ(Get<eng::ui::Image>("Canvas/Stages/Stage 1").sprite, "builtin/star");
  EXPECT_EQ(Get<eng::ui::Image>("Canvas/Stages/Stage 2").sprite, "builtin/circle");

  EXPECT_EQ(Get<eng::ui::Text>("Canvas/Loading").text.rfind("Loading", 0), 0u);
}

}  // namespace
