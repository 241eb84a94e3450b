/*
 * Turns animation events into tweens on the model's parent, animator changes and hit effects. The
 * enemy component and starting heading are cached on the first frame, while the Animator is looked
 * up at each use. A jump has two halves: the event starts the tween, and the tween's end fires the
 * landing trigger.
 */
#include "battle/add_force_to_jump.h"

#include "battle/enemy_pop_it.h"
#include "engine/animator.h"
#include "engine/particles.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "runner/player.h"

namespace {
constexpr float kHopDistance = 4.f;
constexpr float kHopHeight = 5.f;
constexpr float kHopDuration = 0.7f;
}  // namespace

void AddforceToJump::OnFirstFrame() {
  _popit = GetComponent<EnemyPopIt>();
  _initializeRotation = transform().eulerAngles();
}

void AddforceToJump::Jump() {
  EnemyPopIt* popit = _popit.get();
  if (popit) popit->SetIsInAir(true);
  eng::Transform* root = transform().parent();
  if (!root) return;
  // The landing point is fixed at take-off from the model's world position: from (0, 0, 0) with
  // forward (0, 0, 1) it is (0, 0, 4).
  const eng::Vec3 landing = transform().position() + transform().forward() * kHopDistance;
  eng::TweenOptions options;
  options.ease = eng::Ease::Linear;
  options.onDone = eng::Delegate<void()>::Bind<&AddforceToJump::OnJumpDone>(this);
  options.owner = this;  // the callback reaches into this component
  world().tweens().Jump(*root, landing, kHopHeight, 1, kHopDuration, eng::Space::World, options);
}

void AddforceToJump::OnJumpDone() {
  if (eng::Animator* animator = GetComponent<eng::Animator>()) {
    animator->SetTrigger(EnemyPopIt::hashInLand);
  }
}

void AddforceToJump::Landed() {}

void AddforceToJump::RightLegStep() {
  LegStep(_stepRotation);
}

void AddforceToJump::LeftLegStep() {
  LegStep(-_stepRotation);
}

void AddforceToJump::LegStep(float yaw) {
  eng::Transform* root = transform().parent();
  eng::Animator* animator = GetComponent<eng::Animator>();
  if (!root || !animator) return;
  const float length = animator->GetCurrentAnimatorStateInfo(0).length;
  // Yaw is added to the starting heading, not the current one, so steps do not add up: from 90
  // degrees with a swing of 25, right gives 115 and left 65.
  const eng::Vec3 heading = _initializeRotation + eng::Vec3(0.f, yaw, 0.f);
  world().tweens().RotateTo(*root, eng::EulerToQuat(heading), length * 0.5f);
}

void AddforceToJump::AngryJumpLanded() {
  if (eng::Animator* animator = GetComponent<eng::Animator>()) {
    animator->SetBool(EnemyPopIt::hashInAttack, false);
  }
  // The player and particle steps are guarded separately, so a missing camera controller does not
  // stop the particles.
  if (Player* player = Player::Instance()) {
    if (CameraAnimationController* camera = player->CameraAnimationController()) {
      camera->RecieveDamage();
    }
  }
  if (EnemyPopIt* popit = _popit.get()) {
    if (eng::ParticleSystem* particles = popit->AttackParticle()) particles->Play();
  }
}
