/*
 * Plays out a pop-it's death as a chain of routines: the squash phases each ease one blend-shape
 * weight a little per frame, and the last step removes the body and pays out the coins. Weight
 * changes go through Squash, which refits the face in the same call, so the two stay in step. The
 * coin template and reward have to be set before the last step reads them; without them the effect
 * still plays but pays nothing.
 */
#include "battle/popit_death.h"

#include <vector>

#include "battle/coin_flights.h"
#include "core/event_aggregator.h"
#include "core/game_events.h"
#include "engine/haptics.h"
#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace {
constexpr int kVerticalShape = 0;
constexpr int kHorizontalShape = 1;
}  // namespace

void PopitDeath::Kill() {
  StartRoutine(DeathChain());
}

eng::Routine PopitDeath::DeathChain() {
  // A phase that ends inside its start call is waited for without losing a frame.
  co_await StartRoutine(DeathSquishVerticalPlus());
  co_await StartRoutine(DeathSquishVerticalMinus());
  co_await StartRoutine(DeathSquishHorizontalPlus());
  co_await StartRoutine(DeathItself());
}

// Guards Weight and Squash, which use the renderer without a null check. The phases ask again on
// every pass, since the body may have gone while they waited for a frame.
bool PopitDeath::HasShape(int shape) const {
  const eng::SkinnedMeshRenderer* body = _skinMeshRenderer.get();
  return body && shape < body->blendShapeCount();
}

float PopitDeath::Weight(int shape) const {
  return _skinMeshRenderer->GetBlendShapeWeight(shape);
}

// With a 0.02 s frame, target 40 and rate 5, each pass closes a tenth of the gap: 0, 4, 7.6. The
// phases aim past their end bounds (40 against 35) because easing only creeps up on its target.
void PopitDeath::Squash(int shape, float target, float rate) {
  eng::SkinnedMeshRenderer* body = _skinMeshRenderer.get();
  body->SetBlendShapeWeight(
      shape, eng::Lerp(body->GetBlendShapeWeight(shape), target, world().deltaTime() * rate));
  FitFace();
}

void PopitDeath::FitFace() {
  eng::Transform* face = _face.get();
  const eng::SkinnedMeshRenderer* body = _skinMeshRenderer.get();
  const eng::Mesh* mesh = body ? body->sharedMesh() : nullptr;
  if (!face || !mesh) return;
  const std::vector<eng::Vec3>& drawn = body->CurrentVertices();
  if (drawn.empty()) return;
  // Starts from a real vertex, not zero, so a mesh lying wholly to one side of its origin is not
  // measured too large.
  eng::Vec3 lo = drawn.front(), hi = drawn.front();
  for (const eng::Vec3& v : drawn) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  const eng::Vec3 rest = mesh->bounds().size();
  const eng::Vec3 now = hi - lo;
  eng::Vec3 scale{1.f};
  for (int axis = 0; axis < 3; ++axis) {
    // A flat axis keeps scale 1 instead of dividing by zero. A body 2 wide at rest and drawn 1.5
    // wide gives 0.75.
    if (rest[axis] > 1e-6f) scale[axis] = now[axis] / rest[axis];
  }
  face->SetLocalScale(scale);
}

eng::Routine PopitDeath::DeathSquishVerticalPlus() {
  while (HasShape(kVerticalShape) && Weight(kVerticalShape) <= 35.f) {
    Squash(kVerticalShape, 40.f, 5.f);
    co_await eng::NextFrame{};
  }
}

eng::Routine PopitDeath::DeathSquishVerticalMinus() {
  while (HasShape(kVerticalShape) && Weight(kVerticalShape) >= 10.f) {
    Squash(kVerticalShape, 1.f, 10.f);
    co_await eng::NextFrame{};
  }
}

eng::Routine PopitDeath::DeathSquishHorizontalPlus() {
  while (HasShape(kHorizontalShape) && Weight(kHorizontalShape) <= 60.f) {
    Squash(kHorizontalShape, 100.f, 15.f);
    co_await eng::NextFrame{};
  }
}

eng::Routine PopitDeath::DeathItself() {
  eng::World& w = world();
  if (eng::SkinnedMeshRenderer* body = _skinMeshRenderer.get()) w.Destroy(body->sceneObject());
  if (eng::ParticleSystem* burst = _deathEffect.get()) burst->Play();
  w.haptics().MediumTap();
  EventAggregator::Post(this, GameEvents::EnemyDeathBurstEvent{});
  RewardOnDeath();
  co_await eng::NextFrame{};
}

void PopitDeath::RewardOnDeath() {
  const int n = _reward;
  eng::ObjectTemplate* coin = _pimpleButton.get();
  if (n <= 0 || !coin) return;
  // 10 coins stand 36 degrees apart; 7 coins stand 51 apart, the last at 306. Above 360 coins the
  // step would be 0 and all would share one angle.
  const int step = 360 / n;  // whole degrees: the ring does not close when n does not divide 360
  eng::Transform& self = transform();
  const eng::Vec3 center = self.position();
  const eng::Quat q = self.rotation();
  const eng::Vec3 up = self.up();
  for (int i = 0; i < n; ++i) {
    const float angle = static_cast<float>(i * step);
    const eng::Vec3 direction = eng::EulerToQuat(eng::Vec3{q.x, q.y, q.z + angle}) * up;
    CoinFlights::Spawn(world(), coin->root(), center + direction * _rewardPimpleButtonsRange,
                       eng::kQuatIdentity, &self);
  }
}
