/*
 * Queues scene loads and unloads as shared operations and carries them out later in one batch. The
 * asynchronous methods only fill in an operation and append it to pending_; ProcessRequests hands
 * each one to Complete, which does the work through the World and records the outcome in the same
 * object the caller holds. LoadSceneNow takes the same build, add and activate steps at once,
 * without the queue.
 */
#include "engine/scene_manager.h"

#include <algorithm>

#include "engine/assets.h"
#include "engine/log.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace eng {

int SceneManager::buildSceneCount() const {
  return static_cast<int>(world_.assets().BuildScenes().size());
}

std::string SceneManager::BuildScenePath(int buildIndex) const {
  const auto& list = world_.assets().BuildScenes();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) return {};
  return list[static_cast<size_t>(buildIndex)];
}

int SceneManager::sceneCount() const {
  return static_cast<int>(world_.scenes().size());
}

Scene* SceneManager::GetSceneAt(int position) const {
  const auto& scenes = world_.scenes();
  if (position < 0 || position >= static_cast<int>(scenes.size())) return nullptr;
  return scenes[static_cast<size_t>(position)].get();
}

Scene* SceneManager::activeScene() const {
  return world_.activeScene();
}
void SceneManager::SetActiveScene(Scene& scene) {
  world_.SetActiveScene(scene);
}

std::shared_ptr<SceneOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<SceneOperation>();
  op->kind_ = SceneOperation::Kind::Load;
  op->buildIndex_ = buildIndex;
  // An index outside the build list leaves the path empty; Complete turns that into a failed
  // operation, so the caller still gets something to wait on.
  op->path_ = BuildScenePath(buildIndex);
  pending_.push_back(op);
  return op;
}

std::shared_ptr<SceneOperation> SceneManager::LoadSceneAsync(std::string_view path) {
  auto op = std::make_shared<SceneOperation>();
  op->kind_ = SceneOperation::Kind::Load;
  op->path_ = std::string(path);
  const auto& list = world_.assets().BuildScenes();
  auto it = std::find(list.begin(), list.end(), op->path_);
  // A path outside the build list can still load, but carries index -1.
  op->buildIndex_ = it == list.end() ? -1 : static_cast<int>(it - list.begin());
  pending_.push_back(op);
  return op;
}

std::shared_ptr<SceneOperation> SceneManager::UnloadSceneAsync(Scene& scene) {
  auto op = std::make_shared<SceneOperation>();
  op->kind_ = SceneOperation::Kind::Unload;
  op->target_ = &scene;
  pending_.push_back(op);
  return op;
}

std::shared_ptr<SceneOperation> SceneManager::UnloadSceneAsync(int buildIndex) {
  auto op = std::make_shared<SceneOperation>();
  op->kind_ = SceneOperation::Kind::Unload;
  op->buildIndex_ = buildIndex;
  pending_.push_back(op);
  return op;
}

Scene* SceneManager::LoadSceneNow(std::string_view path, int buildIndex) {
  std::vector<LoadError> errors;
  std::unique_ptr<Scene> scene = LoadSceneFile(path, world_, world_.assets(), errors);
  if (!scene) {
    log::Error("Cannot load scene '" + std::string(path) + "':\n" + FormatErrors(errors));
    return nullptr;
  }
  // Set before activation, so hooks that run there already see the build index.
  scene->SetBuildIndex(buildIndex);
  Scene& added = world_.AddScene(std::move(scene));
  world_.ActivateScene(added);
  return &added;
}

void SceneManager::ProcessRequests() {
  // Requests made by the hooks that run here wait for the next frame's end.
  std::vector<std::shared_ptr<SceneOperation>> batch;
  // The swap empties pending_ first, so a hook that queues a request cannot grow the vector this
  // loop is walking.
  batch.swap(pending_);
  for (auto& op : batch) Complete(*op);
}

void SceneManager::Complete(SceneOperation& op) {
  // Set before any early return, so a failed operation also counts as finished and its waiter
  // resumes.
  op.done_ = true;
  if (op.kind_ == SceneOperation::Kind::Load) {
    if (op.path_.empty()) {
      op.failed_ = true;
      op.error_ = "no scene with build index " + std::to_string(op.buildIndex_);
      log::Error("Cannot load scene: " + op.error_);
      return;
    }
    std::vector<LoadError> errors;
    std::unique_ptr<Scene> scene = LoadSceneFile(op.path_, world_, world_.assets(), errors);
    if (!scene) {
      op.failed_ = true;
      op.error_ = FormatErrors(errors);
      log::Error("Cannot load scene '" + op.path_ + "':\n" + op.error_);
      return;
    }
    scene->SetBuildIndex(op.buildIndex_);
    Scene& added = world_.AddScene(std::move(scene));
    op.scene_ = &added;
    world_.ActivateScene(added);
    return;
  }

  Scene* target = nullptr;
  for (const auto& s : world_.scenes()) {
    // A given target is matched by address alone. Otherwise the index must be 0 or more, so a
    // request for -1 does not match a scene loaded from outside the build list. If two loaded
    // scenes share index 2, the one earlier in the list goes.
    const bool match = op.target_ ? s.get() == op.target_
                                  : (op.buildIndex_ >= 0 && s->buildIndex() == op.buildIndex_);
    if (match) {
      target = s.get();
      break;
    }
  }
  if (!target) {
    op.failed_ = true;
    op.error_ = op.target_ ? "the scene is not loaded"
                           : "no loaded scene with build index " + std::to_string(op.buildIndex_);
    log::Warning("Cannot unload scene: " + op.error_);
    return;
  }
  world_.RemoveScene(*target);
}

}  // namespace eng
