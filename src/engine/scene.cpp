#include "engine/scene.h"

#include <algorithm>
#include <unordered_set>

#include "engine/world.h"

namespace eng {

Scene::~Scene() = default;

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent, bool dormant) {
  objects_.push_back(std::make_unique<SceneObject>(std::move(name), world_));
  SceneObject& o = *objects_.back();
  o.scene_ = this;
  o.live_ = live_ && !dormant;
  if (parent) {
    o.transform_.parent_ = &parent->transform_;
    parent->transform_.children_.push_back(&o.transform_);
    o.activeInHierarchy_ = parent->activeInHierarchy_;
  } else {
    roots_.push_back(&o);
  }
  return o;
}

SceneObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (SceneObject* root : roots_) {
    if (root->name() != head) continue;
    if (slash == std::string_view::npos) return root;
    if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->sceneObject();
  }
  return nullptr;
}

void Scene::RemoveRoot(SceneObject* object) {
  auto it = std::find(roots_.begin(), roots_.end(), object);
  if (it != roots_.end()) roots_.erase(it);
}

namespace {
void CollectSubtree(SceneObject* object, std::unordered_set<SceneObject*>& out) {
  out.insert(object);
  for (Transform* child : object->transform().children()) {
    CollectSubtree(&child->sceneObject(), out);
  }
}
}  // namespace

std::vector<std::unique_ptr<SceneObject>> Scene::TakeSubtree(SceneObject* object) {
  std::unordered_set<SceneObject*> subtree;
  CollectSubtree(object, subtree);
  std::vector<std::unique_ptr<SceneObject>> taken;
  auto keep = objects_.begin();
  for (auto it = objects_.begin(); it != objects_.end(); ++it) {
    if (subtree.count(it->get())) {
      taken.push_back(std::move(*it));
    } else {
      if (keep != it) *keep = std::move(*it);
      ++keep;
    }
  }
  objects_.erase(keep, objects_.end());
  return taken;
}

void Scene::AdoptSubtree(std::vector<std::unique_ptr<SceneObject>> objects) {
  for (auto& o : objects) {
    o->scene_ = this;
    objects_.push_back(std::move(o));
  }
}

void Scene::Release(SceneObject* object) {
  // Children are freed before their parents, so no object outlives its parent.
  auto taken = TakeSubtree(object);
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) it->reset();
}

}  // namespace eng
