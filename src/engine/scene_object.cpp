/*
 * Keeps an object's tag index, active flags and components in step with its scene and world.
 * SetActive changes the object's own flag, and RefreshActive carries the result down the subtree.
 * Both AddComponent forms go through Attach, which takes ownership before any hook can run.
 */
#include "engine/scene_object.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace eng {

SceneObject::SceneObject(std::string name, World* world) : world_(world), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Components go first: their destructors may still look at the object.
  components_.clear();
}

void SceneObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  // Unindexed while tag_ still holds the old value, then indexed again under the new one.
  if (scene_) scene_->UnindexTag(*this);
  tag_ = std::move(tag);
  if (scene_) scene_->IndexTag(*this);
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  const Transform* parent = transform_.parent();
  RefreshActive(parent ? parent->sceneObject().activeInHierarchy_ : true);
}

void SceneObject::RefreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // An unchanged result ends the descent, as nothing below can change either: activating a child
  // of an inactive parent sets only its own flag.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (live_ && world_ && !destroyPending_) {
    // Walk by index: a hook may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (c.destroyPending_) continue;
      if (now) {
        // A component attached while the object was inactive has not been created yet, so its
        // first activation creates it.
        if (!c.created_) {
          world_->Create(c);
        } else if (c.enabled_) {
          world_->Enable(c);
        }
      } else {
        world_->Disable(c);
        world_->Routines().StopAll(c);
      }
    }
  }
  for (size_t i = 0; i < transform_.children_.size(); ++i) {
    transform_.children_[i]->sceneObject().RefreshActive(now);
  }
}

void SceneObject::Attach(std::unique_ptr<Component> component, int creationOrder) {
  Component& c = *component;
  c.object_ = this;
  c.creationOrder_ = creationOrder;
  components_.push_back(std::move(component));
  if (live_ && world_) {
    world_->Register(c);
    if (activeInHierarchy_ && !destroyPending_) world_->Create(c);
  }
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
  Component& c = *component;
  const int order = c.type().creationOrder;
  Attach(std::move(component), order);
  return c;
}

}  // namespace eng
