#include "effects/auto_destroy.h"

#include "engine/delegate.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/world.h"

void AutoDestroy::OnEnable() {
  eng::TweenSystem& tweens = world().tweens();
  // Owned by this component, so a schedule never calls into a component that is gone.
  const eng::TweenHandle schedule = tweens.Sequence({.owner = eng::Ref<eng::Tracked>(this)});
  tweens.ThenWait(schedule, sec);
  tweens.ThenCall(schedule, eng::Delegate<void()>::Bind<&AutoDestroy::DestroyOwnObject>(this));
}

void AutoDestroy::DestroyOwnObject() {
  world().Destroy(sceneObject());
}
