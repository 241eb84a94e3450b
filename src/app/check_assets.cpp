/*
 * Loads everything the build list and the templates folder name, and gathers each problem in one
 * vector that is printed last and whose size is the result. CheckAssets first loads each scene and
 * drops it at once, so CheckRides loads them again to survey the levels. CheckRides takes the
 * camera's offset from the main scene's rig and hands it to CheckLevelRide, which samples the
 * roads and feeds three Stretch objects. A Stretch folds a run of bad samples into one line, and a
 * road's lines are sorted by distance before they join the shared vector. Sprite names are checked
 * apart from the loads, on the raw JSON text.
 */
#include "app/check_assets.h"
#include "app/check_build_list.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/ride_geometry.h"
#include "battle/battle_stage.h"
#include "content/builtin_sprites.h"
#include "engine/assets.h"
#include "engine/bezier_path.h"
#include "engine/camera.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/scene_loader.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "runner/level_path.h"
#include "runner/player.h"

namespace {

// Built-in sprites are named by plain text fields (an image's sprite, a toggle's sprites), so
// the loader never resolves them: every "builtin/..." text of a file must be a sprite the
// game draws, or it would show as white.
void CheckSpriteNames(const nlohmann::json& node, const std::string& file, const std::string& key,
                      std::vector<eng::LoadError>& errors) {
  static constexpr std::string_view kPrefix = "builtin/";
  if (node.is_object()) {
    // A member's own key goes down with its value, so a bad text is reported under the nearest key
    // above it; array elements have none and keep the array's.
    for (const auto& [k, v] : node.items()) CheckSpriteNames(v, file, k, errors);
  } else if (node.is_array()) {
    for (const nlohmann::json& v : node) CheckSpriteNames(v, file, key, errors);
  } else if (node.is_string()) {
    const std::string& text = node.get_ref<const std::string&>();
    if (!text.starts_with(kPrefix)) return;
    const std::span<const std::string_view> names = content::BuiltinSpriteNames();
    // The list holds names without the prefix: "builtin/x" is looked up as "x".
    if (std::find(names.begin(), names.end(), std::string_view(text).substr(kPrefix.size())) ==
        names.end()) {
      errors.push_back({file, "", key, "no built-in sprite '" + text + "'"});
    }
  }
}

void CheckSpriteNames(const eng::AssetDatabase& assets, const std::string& path,
                      std::vector<eng::LoadError>& errors) {
  std::string text, error;
  if (!assets.ReadText(path, text, error)) return;  // reported by the load
  const nlohmann::json doc = eng::ParseJson(text);
  // Text that does not parse comes back as a discarded value, which has no strings to walk.
  if (!doc.is_discarded()) CheckSpriteNames(doc, path, "", errors);
}

}  // namespace

int CheckAssets(const std::filesystem::path& assetsRoot, std::FILE* out) {
  eng::ScopedLogCapture quiet;  // problems are printed below, once each
  eng::AssetDatabase assets(assetsRoot);
  // Declared after the database whose address it takes, so it is destroyed first.
  eng::World world({nullptr, nullptr, nullptr, nullptr, &assets});

  std::vector<eng::LoadError> errors;
  const std::vector<std::string>& scenes = assets.BuildScenes(&errors);
  // An unreadable list is empty too, but has left its own error; this line is only for a list that
  // read well and names nothing.
  if (scenes.empty() && errors.empty()) {
    errors.push_back({"build.json", "", "scenes", "the build list holds no scenes"});
  }
  CheckBuildList(scenes, errors);
  // The returned scene dies at the end of the statement: only its errors are wanted, and no two
  // scenes of this pass live together.
  for (const std::string& path : scenes) eng::LoadSceneFile(path, world, assets, errors);
  CheckRides(scenes, world, assets, errors);

  // Templates that no scene names yet are still designers' work: check them too.
  std::vector<std::string> templates;
  // With an error code, opening a missing templates folder gives an empty range instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           assetsRoot / "templates", std::filesystem::directory_options::none, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      // Relative to the root and with forward slashes on every platform, as in
      // "templates/a/b.json".
      templates.push_back(std::filesystem::relative(entry.path(), assetsRoot).generic_string());
    }
  }
  // Directory order is unspecified; sorting keeps the output the same from run to run.
  std::sort(templates.begin(), templates.end());
  for (const std::string& path : templates) {
    if (!assets.Failed(path)) assets.LoadTemplate(path, world, errors);  // else reported above
  }

  for (const std::string& path : scenes) CheckSpriteNames(assets, path, errors);
  for (const std::string& path : templates) CheckSpriteNames(assets, path, errors);

  for (const eng::LoadError& e : errors) std::fprintf(out, "%s\n", e.ToString().c_str());
  std::fprintf(out, "checked %zu scenes and %zu templates: %zu problem%s\n", scenes.size(),
               templates.size(), errors.size(), errors.size() == 1 ? "" : "s");
  return static_cast<int>(errors.size());
}

namespace {

// A problem found on a path, with the distance where its stretch begins.
using RideLine = std::pair<float, eng::LoadError>;

// A run of neighbouring samples with one fault; it names the box of its worst sample.
class Stretch {
 public:
  enum Kind { kSinks, kFloats, kCamera };

  // Keeps references to `file`, `path` and `lines`, which must outlive the stretch.
  Stretch(Kind kind, const std::string& file, const std::string& path, std::vector<RideLine>& lines)
      : kind_(kind), file_(file), path_(path), lines_(lines) {}

  // A failing sample at `distance`, `amount` by how much, against `box`.
  void Fail(float distance, float amount, const ride::SolidBox& box) {
    // -1 lies below any amount a sample can fail by, so the first sample also sets the worst
    // values. The box is stored here as well, so Close never meets a null one.
    if (!open_) {
      open_ = true;
      from_ = distance;
      worst_ = -1.f;
      box_ = &box;
    }
    to_ = distance;
    // Strictly greater, so among equal samples the earliest is the one named.
    if (amount > worst_) {
      worst_ = amount;
      worstAt_ = distance;
      box_ = &box;
    }
  }
  // A sample without this fault ends the stretch.
  void Pass() { Close(); }
  // Does nothing when no stretch is open, so Pass can call it on every good sample.
  void Close() {
    if (!open_) return;
    open_ = false;
    char where[64];
    if (to_ > from_) {
      std::snprintf(where, sizeof where, "from %.2f to %.2f along the path", from_, to_);
    } else {
      std::snprintf(where, sizeof where, "at %.2f along the path", from_);
    }
    const std::string name = "'" + ride::ObjectPath(*box_->object) + "'";
    // snprintf cuts the text to fit, so a very long object path shortens the message.
    char what[256];
    switch (kind_) {
      case kSinks:
        std::snprintf(what, sizeof what,
                      "the rig sinks below the top of %s, %.2f under it at %.2f (it rides "
                      "within %.2f of the surface)",
                      name.c_str(), worst_, worstAt_, ride::kRideTolerance);
        break;
      case kFloats:
        std::snprintf(what, sizeof what,
                      "the rig floats over the top of %s where the path runs level, %.2f over "
                      "it at %.2f (it rides within %.2f of the surface)",
                      name.c_str(), worst_, worstAt_, ride::kRideTolerance);
        break;
      case kCamera: {
        // `worst_` is how much clearance the camera lacks; past all of it, it is inside.
        const float clearance = ride::kCameraClearance - worst_;
        // A camera 0.10 under a top arrives as kCameraClearance + 0.10, which gives -0.10 here and
        // prints as 0.10 below.
        if (clearance < 0.f) {
          std::snprintf(what, sizeof what, "the camera is %s %s, %.2f below its top at %.2f",
                        box_->plane ? "under" : "inside", name.c_str(), -clearance, worstAt_);
        } else {
          std::snprintf(what, sizeof what,
                        "the camera is only %.2f above the top of %s at %.2f (it keeps at "
                        "least %.2f above)",
                        clearance, name.c_str(), worstAt_, ride::kCameraClearance);
        }
        break;
      }
    }
    lines_.push_back({from_, {file_, path_, "", std::string(where) + " " + what}});
  }

 private:
  Kind kind_;
  const std::string& file_;
  const std::string& path_;
  std::vector<RideLine>& lines_;
  bool open_ = false;
  float from_ = 0.f, to_ = 0.f, worst_ = 0.f, worstAt_ = 0.f;
  const ride::SolidBox* box_ = nullptr;
};

}  // namespace

void CheckLevelRide(const eng::Scene& level, const std::string& file, eng::Vec3 eye,
                    std::vector<eng::LoadError>& errors) {
  // Must outlive the stretches below, which hold pointers to its boxes until they close.
  ride::LevelScenery scenery;
  scenery.Collect(level);
  for (const auto& owned : level.objects()) {
    const LevelPath* road = owned->GetComponent<LevelPath>();
    const eng::BezierPath* path = road ? road->Path() : nullptr;
    if (!path) continue;
    const std::string name = ride::ObjectPath(*owned);
    std::vector<RideLine> lines;
    Stretch sinks(Stretch::kSinks, file, name, lines);
    Stretch floats(Stretch::kFloats, file, name, lines);
    Stretch camera(Stretch::kCamera, file, name, lines);
    const float length = path->Length();
    const float start = std::max(0.f, road->startDistance);
    for (int k = 0;; ++k) {
      // Multiplied rather than summed, so rounding does not build up. The clamp makes the end
      // itself the last sample: from 0 with length 1.1 the samples are 0, 0.25, 0.5, 0.75, 1.0 and
      // 1.1. A start past the end gives one sample, at the end.
      const float d = std::min(start + kRideStep * static_cast<float>(k), length);
      const eng::Vec3 origin = path->PointAtDistance(d, eng::EndOfPathInstruction::Stop);
      const eng::Vec3 direction = path->DirectionAtDistance(d, eng::EndOfPathInstruction::Stop);

      const ride::SolidBox* under = scenery.SurfaceUnder(origin, eye.y);
      // Negative below the top: origin 1.00 and top 2.21 give -1.21, passed on as 1.21. With no
      // surface both tests fail, which also ends any open stretch.
      const float over = under ? origin.y - under->box.max.y : 0.f;
      if (under && over < -ride::kRideTolerance) {
        sinks.Fail(d, -over, *under);
      } else {
        sinks.Pass();
      }
      // On a climb or a drop a gap is accepted, and it ends the stretch like a good sample.
      if (under && over > ride::kRideTolerance && std::fabs(direction.y) < ride::kLevelSlope) {
        floats.Fail(d, over, *under);
      } else {
        floats.Pass();
      }

      ride::CameraProblem problem;
      // `eye` is added in world axes; the road's heading does not turn it.
      if (scenery.CameraClear(origin + eye, &problem)) {
        camera.Pass();
      } else {
        // Turned from clearance into shortage, since Fail takes the larger amount as the worse.
        camera.Fail(d, ride::kCameraClearance - problem.clearance, *problem.box);
      }
      if (d >= length) break;
    }
    // A fault that lasts to the end of the road meets no Pass; without these calls it would go
    // unreported.
    sinks.Close();
    floats.Close();
    camera.Close();
    // Along the road, as a designer reads it.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const RideLine& a, const RideLine& b) { return a.first < b.first; });
    for (RideLine& line : lines) errors.push_back(std::move(line.second));
  }
}

void CheckStageLookTargets(const eng::Scene& level, const std::string& file,
                           std::vector<eng::LoadError>& errors) {
  for (const auto& owned : level.objects()) {
    const BattleStage* stage = owned->GetComponent<BattleStage>();
    const eng::Transform* target = stage ? stage->_objectToLookAtAfterBattleEnd.get() : nullptr;
    // Stages with no target, or with one outside their subtree, pass.
    if (!target || !target->IsChildOf(owned->transform())) continue;
    errors.push_back({file, ride::ObjectPath(*owned), "BattleStage._objectToLookAtAfterBattleEnd",
                      "'" + ride::ObjectPath(target->sceneObject()) +
                          "' lies inside the stage, which is destroyed with everything below it "
                          "before the turn after its battle runs; place it outside the stage"});
  }
}

void CheckRides(const std::vector<std::string>& scenes, eng::World& world,
                eng::AssetDatabase& assets, std::vector<eng::LoadError>& errors) {
  if (scenes.size() < 2) return;
  std::vector<eng::LoadError> reported;  // loading problems are on the list already
  // Kept to the end of the function, as `player` and `camera` point into it.
  const std::unique_ptr<eng::Scene> main = eng::LoadSceneFile(scenes[0], world, assets, reported);
  if (!main) return;
  const Player* player = nullptr;
  for (const auto& owned : main->objects()) {
    // Stops at the first rig; when no object has one, the last assignment leaves null.
    if ((player = owned->GetComponent<Player>())) break;
  }
  const eng::Camera* camera =
      player ? player->sceneObject().GetComponentInChildren<eng::Camera>(true) : nullptr;
  if (!camera) {
    errors.push_back({scenes[0], player ? ride::ObjectPath(player->sceneObject()) : "", "",
                      "no rig (Player) with a Camera below it: the levels' rides go unchecked"});
    return;
  }
  const eng::Transform& rig = player->transform();
  // The world offset turned back into the rig's own axes: an unrotated rig at (5, 0, 0) with its
  // camera at (5, 2, 0) gives (0, 2, 0).
  const eng::Vec3 eye =
      glm::inverse(rig.rotation()) * (camera->transform().position() - rig.position());
  // Entry 0 is the main scene, so levels start at 1; each is freed before the next loads.
  for (size_t i = 1; i < scenes.size(); ++i) {
    const std::unique_ptr<eng::Scene> level =
        eng::LoadSceneFile(scenes[i], world, assets, reported);
    if (!level) continue;
    CheckLevelRide(*level, scenes[i], eye, errors);
    CheckStageLookTargets(*level, scenes[i], errors);
  }
}
