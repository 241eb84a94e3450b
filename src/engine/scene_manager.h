// Loading and unloading scenes while the game runs.
//
// Every request is an operation a routine can wait on (`co_await *op`). Requests take
// effect at the end of the frame in which they were made (frame step 9), in the order
// they were made, so a waiting routine resumes in the next frame at the earliest:
//   - a load reads and builds the scene, appends it to the loaded scenes and activates
//     it (its created and enabled hooks run there; its first-frame hooks in the next
//     frame's step 2);
//   - an unload removes the scene: its objects are disabled and destroyed with their
//     hooks, except those marked to survive scene loads.
// A load that fails (a bad file, an index outside the build list) completes with
// `failed()` and an error line in the log; nothing is added. The active scene changes only
// through SetActiveScene.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine.h"
#include "engine/scene.h"

namespace eng {

class World;

class SceneOperation final : public AsyncOperation {
 public:
  bool IsDone() const override { return done_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // The loaded scene, once a load is done (null for unloads and failures).
  Scene* scene() const { return scene_; }

 private:
  friend class SceneManager;
  enum class Kind { Load, Unload } kind_ = Kind::Load;
  std::string path_;
  int buildIndex_ = -1;
  Scene* target_ = nullptr;  // for unloads
  Scene* scene_ = nullptr;
  std::string error_;
  bool done_ = false;
  bool failed_ = false;
};

class SceneManager {
 public:
  explicit SceneManager(World& world) : world_(world) {}

  // The build list (assets/build.json): build index 0 is the main scene.
  int buildSceneCount() const;
  std::string BuildScenePath(int buildIndex) const;

  // Loaded scenes, by loaded position (0 is the first loaded, the main scene).
  int sceneCount() const;
  Scene* GetSceneAt(int position) const;
  Scene* activeScene() const;
  void SetActiveScene(Scene& scene);

  std::shared_ptr<SceneOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<SceneOperation> LoadSceneAsync(std::string_view path);
  std::shared_ptr<SceneOperation> UnloadSceneAsync(Scene& scene);
  std::shared_ptr<SceneOperation> UnloadSceneAsync(int buildIndex);

  // Loads a scene now (start-up of the main scene): build, add, activate. Null on errors,
  // which are logged.
  Scene* LoadSceneNow(std::string_view path, int buildIndex = -1);

  // Frame step 9: carries out the requests made so far.
  void ProcessRequests();
  bool HasPendingRequests() const { return !pending_.empty(); }

 private:
  void Complete(SceneOperation& op);
  World& world_;
  std::vector<std::shared_ptr<SceneOperation>> pending_;
};

}  // namespace eng
