// A scene: the objects of one level or of the main scene. The scene owns its objects (roots
// and all their descendants); `roots()` lists the top-level ones in order.
//
// A scene is built dormant (objects and components constructed, no hooks) and made live by
// `World::ActivateScene`, which runs the created hooks of the whole batch in one stated
// order. Object templates are dormant scenes that never go live; copies of them do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene_object.h"

namespace eng {

class World;
class Material;

class Scene {
 public:
  Scene(std::string name, World* world) : name_(std::move(name)), world_(world) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  const std::string& name() const { return name_; }
  // The asset path the scene was loaded from, or empty for scenes made in code.
  const std::string& path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }
  int buildIndex() const { return buildIndex_; }
  void SetBuildIndex(int index) { buildIndex_ = index; }
  bool live() const { return live_; }

  // Creates an object at the root or under `parent` (which must belong to this scene).
  // In a live scene the object is live unless `dormant`: the world's template copies build
  // dormant and go live as one batch.
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr, bool dormant = false);
  const std::vector<SceneObject*>& roots() const { return roots_; }
  // Every object, in creation order.
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
  // Finds an object by '/'-separated path from a root, e.g. "Stage/Enemy/Model".
  SceneObject* Find(std::string_view path) const;

  World* world() const { return world_; }

  // The sky-box material of this scene's environment, or null.
  const Material* skyBox() const { return skyBox_; }
  void SetSkyBox(const Material* material) { skyBox_ = material; }

 private:
  friend class World;
  friend class SceneObject;
  friend class Transform;

  void AddRoot(SceneObject* object) { roots_.push_back(object); }
  void RemoveRoot(SceneObject* object);
  // Moves the ownership of an object and its descendants out of / into this scene.
  std::vector<std::unique_ptr<SceneObject>> TakeSubtree(SceneObject* object);
  void AdoptSubtree(std::vector<std::unique_ptr<SceneObject>> objects);
  // Frees an object and its descendants (their hooks have run).
  void Release(SceneObject* object);

  std::string name_;
  std::string path_;
  const Material* skyBox_ = nullptr;
  int buildIndex_ = -1;
  bool live_ = false;
  World* world_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
};

}  // namespace eng
