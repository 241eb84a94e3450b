#include "battle/pimple.h"

#include "battle/coin_flights.h"
#include "battle/enemy_pop_it.h"
#include "engine/haptics.h"
#include "engine/particles.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace {
constexpr float kPopRate = 7.f;
constexpr float kPopped = 100.f;
// The pop burst sits this far towards -z of the pimple, in front of the enemy's face.
const eng::Vec3 kBurstOffset{0.f, 0.f, -1.f};

EnemyPopIt* OwnerOf(const eng::Transform& pimple) {
  const eng::Transform* parent = pimple.parent();
  return parent ? parent->sceneObject().GetComponent<EnemyPopIt>() : nullptr;
}
}  // namespace

void Pimple::OnFirstFrame() {
  if (EnemyPopIt* enemy = OwnerOf(transform())) _popitCoin = enemy->PimpleButton();
  _meshRenderer = GetComponentInChildren<eng::SkinnedMeshRenderer>();
  // The pop burst becomes a child when it pops: in the middle of a battle.
  transform().ReserveChildren(transform().childCount() + 1);
}

void Pimple::MarkListedBy(EnemyPopIt& enemy) {
  if (EnemyPopIt* earlier = _listedBy.get(); earlier && earlier != &enemy) _listedTwice = true;
  _listedBy = &enemy;
}

EnemyPopIt* Pimple::ListedBy() const {
  return _listedBy.get();
}

bool Pimple::IsListedBy(const EnemyPopIt& enemy) const {
  return _listedBy.SameAs(eng::Ref<EnemyPopIt>(const_cast<EnemyPopIt*>(&enemy)));
}

void Pimple::PimpleTouch() {
  _isActive = false;
  UseTaptic();
  eng::World& w = world();
  EnemyPopIt* enemy = OwnerOf(transform());
  if (eng::ObjectTemplate* burstTemplate = enemy ? enemy->ParticleForPimple() : nullptr) {
    eng::SceneObject& burst = w.Instantiate(
        burstTemplate->root(), transform().position() + kBurstOffset, transform().rotation());
    burst.transform().SetParent(&transform(), /*keepWorld=*/true);
    if (eng::ParticleSystem* particles = burst.GetComponentInChildren<eng::ParticleSystem>()) {
      particles->Play();
    }
  }
  StartRoutine(PimpleShift());
  if (eng::ObjectTemplate* coin = _popitCoin.get()) {
    CoinFlights::Spawn(w, coin->root(), transform().position(), transform().rotation());
  }
}

void Pimple::UseTaptic() {
  const double now = world().time();
  if (now > nextLightTapticTime) {
    nextLightTapticTime = static_cast<float>(now + lightTapticDelay);
    world().haptics().LightTap();
  }
}

eng::Routine Pimple::PimpleShift() {
  // Usually settles just below 100 and runs on unseen until the pimple goes; its tests pin that.
  for (;;) {
    eng::SkinnedMeshRenderer* renderer = _meshRenderer.get();
    if (!renderer || renderer->blendShapeCount() < 1) co_return;
    const float weight = renderer->GetBlendShapeWeight(0);
    if (weight == kPopped) co_return;
    renderer->SetBlendShapeWeight(0, eng::Lerp(weight, kPopped, world().deltaTime() * kPopRate));
    co_await eng::NextFrame{};
  }
}
