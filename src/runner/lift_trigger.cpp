#include "runner/lift_trigger.h"

#include <algorithm>

#include "engine/collider.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "runner/player.h"

namespace {
constexpr float kLiftRate = 1.5f;  // per second
}  // namespace

void LiftTrigger::OnTriggerEnter(eng::Collider& other) {
  if (!other.sceneObject().GetComponent<Player>()) return;
  // Each entry adds a lift beside the others: they share one goal, so more only rise sooner.
  StartRoutine(LiftPlatform());
}

eng::Routine LiftTrigger::LiftPlatform() {
  // Never ends (it never overshoots): a lift relies on it to follow a goal that moves.
  for (;;) {
    eng::Transform* platform = _platformToMove.get();
    const eng::Transform* goal = _platformIStand.get();
    if (!platform || !goal) co_return;
    eng::Vec3 position = platform->position();
    const float a = position.y;
    const float b = goal->position().y;
    if (a > b) co_return;
    position.y = a + (b - a) * std::min(1.f, kLiftRate * world().deltaTime());
    platform->SetPosition(position);
    co_await eng::NextFrame{};
  }
}
