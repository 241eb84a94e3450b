/*
 * Forwards a component's requests to its scene object and world. Anything that goes through
 * world() needs an object that is already in a world.
 */
#include "engine/component.h"

#include "engine/scene_object.h"
#include "engine/world.h"

namespace eng {

Component::~Component() = default;

Transform& Component::transform() const {
  return object_->transform();
}
World& Component::world() const {
  return *object_->world();
}
const std::string& Component::name() const {
  return object_->name();
}

bool Component::isActiveAndEnabled() const {
  return created_ && enabled_ && !destroyPending_ && object_ && object_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The new flag is kept even when no hook may run yet. Testing created_ first also keeps object_
  // from being read on a component that has not been created.
  if (!created_ || destroyPending_ || !object_->activeInHierarchy()) return;
  if (enabled) {
    world().Enable(*this);
  } else {
    world().Disable(*this);
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return world().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  world().Routines().Stop(handle);
}

void Component::StopAllRoutines() {
  world().Routines().StopAll(*this);
}

}  // namespace eng
