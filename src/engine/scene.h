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
  const std::vector<SceneObject*>& roots() const {
    CompactRoots();
    return roots_;
  }
  // Every object, in creation order.
  const std::vector<std::unique_ptr<SceneObject>>& objects() const {
    CompactObjects();
    return objects_;
  }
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

  // Removals leave holes that the accessors close up, so that taking one object out of a
  // scene of thousands costs the same as out of a scene of ten (coins come and go by the
  // dozen every frame). Additions go to the end, holes or not; they close the holes only
  // once those are a quarter of the list, so the list stays bounded and a frame that
  // spawns and destroys by the dozen walks it about once. Closing up starts at the first
  // hole and moves list entries only: no object is written.
  void AddRoot(SceneObject* object);
  void RemoveRoot(SceneObject* object);
  // Moves an object and its descendants (in their creation order) to the end of `to`.
  void MoveSubtree(SceneObject* object, Scene& to);
  // Gives up one object (not its descendants) / takes one in at the end.
  std::unique_ptr<SceneObject> Take(SceneObject* object);
  void Adopt(std::unique_ptr<SceneObject> object);
  // Frees an object and its descendants (their hooks have run).
  void Release(SceneObject* object);
  void CompactObjects() const;
  void CompactRoots() const;
  void CompactIfSparse() const;
  void AppendObject(std::unique_ptr<SceneObject> object);

  // Tags are indexed so that a lookup by tag, done by every flying coin every frame, reads
  // a short list instead of the whole scene. "Untagged" is not indexed.
  void IndexTag(SceneObject& object);
  void UnindexTag(SceneObject& object);
  // The first object (creation order) with `tag` that is active and not being destroyed.
  SceneObject* FirstWithTag(std::string_view tag) const;

  struct TagList {
    std::string tag;
    std::vector<SceneObject*> objects;  // creation order
  };

  std::string name_;
  std::string path_;
  const Material* skyBox_ = nullptr;
  int buildIndex_ = -1;
  bool live_ = false;
  World* world_;
  mutable std::vector<std::unique_ptr<SceneObject>> objects_;  // null where one left
  mutable std::vector<SceneObject*> roots_;                    // null where one left
  // The numbers of the entries (sceneSeq_, rootSeq_), holes included: sorted, so an
  // object's place is a search of these rather than a number kept in the object.
  mutable std::vector<uint64_t> objectSeqs_;
  mutable std::vector<uint64_t> rootSeqs_;
  uint64_t nextSeq_ = 1;
  mutable size_t objectHoles_ = 0;
  mutable size_t rootHoles_ = 0;
  // The first hole of each list: closing up moves only what lies after it.
  mutable size_t firstObjectHole_ = 0;
  mutable size_t firstRootHole_ = 0;
  std::vector<TagList> tags_;
};

}  // namespace eng
