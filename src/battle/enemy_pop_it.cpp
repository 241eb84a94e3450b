/*
 * Drives one pop-it enemy from its walk or hops towards the player, through its attack loop, to
 * its death once its last listed pimple is picked. OnFirstFrame has to run first, since it finds
 * the stage, the root that is moved and the pimple list that the other methods rely on. Approach
 * and attack are separate routines joined by flags: StartAttacking sets the stop flags, and the
 * approach loops end when they next test them. Picks arrive through the event hub.
 */
#include "battle/enemy_pop_it.h"

#include "battle/battle_stage.h"
#include "battle/pimple.h"
#include "battle/popit_death.h"
#include "core/event_aggregator.h"
#include "core/extensions.h"
#include "engine/collider.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "runner/player.h"

namespace {
using TouchEvent = GameEvents::PimpleTouchedEvent;
using TouchCallback = EventAggregator::Callback<TouchEvent>;

constexpr float kHopInterval = 4.f;
constexpr float kTurnBackDuration = 0.3f;
constexpr float kLungeSpeed = 3.f;
}  // namespace

void EnemyPopIt::OnFirstFrame() {
  // Expects the nesting stage object, root, model: the parent is what walks and turns, the
  // grandparent carries BattleStage. A missing level leaves a null reference, which later methods
  // test for.
  eng::Transform* root = transform().parent();
  eng::Transform* stageObject = root ? root->parent() : nullptr;
  _battleStage = stageObject ? stageObject->sceneObject().GetComponent<BattleStage>() : nullptr;
  touched_ = EventAggregator::Connect<TouchEvent>(
      TouchCallback::Bind<&EnemyPopIt::OnPimpleTouchEventHandler>(this));
  _animator = GetComponent<eng::Animator>();
  _transformToMove = root;
  if (root) _initializeRotation = root->eulerAngles();
  // One list for every enemy's start (a copy from the pool starts in the middle of a battle).
  static std::vector<Pimple*> found;
  found.clear();
  sceneObject().GetComponentsInChildren<Pimple>(found);
  _pimples.assign(found.begin(), found.end());
  // The marks let the touch handler turn down another enemy's pimple without searching _pimples.
  for (Pimple* pimple : found) pimple->MarkListedBy(*this);
}

// ---- Approach -------------------------------------------------------------------------

eng::Routine EnemyPopIt::MoveToPlayer() {
  if (!_stopWalk) {
    if (eng::Animator* animator = _animator.get()) animator->SetTrigger(hashInWalk);
  }
  // Walkers aimed at one point converge and pass into one another: each keeps the sideways
  // place across the player's view that it had when the walk began (the stage's start).
  eng::Vec3 sideways = eng::kVec3Zero;
  eng::Transform* startRoot = _transformToMove.get();
  if (Player* player = Player::Instance(); startRoot && player) {
    eng::Vec3 across = Extensions::WithY(player->transform().right(), 0.f);
    // With its height removed, a nearly vertical right vector has almost no length left, and
    // normalizing it would give invalid numbers; sideways then stays zero.
    if (glm::dot(across, across) > 1e-12f) {
      across = glm::normalize(across);
      // With the player at x 0 facing along z and the enemy at x 2, z 10, the offset is 2 along x,
      // so the walk ends beside the player, not inside.
      sideways = across * glm::dot(startRoot->position() - player->transform().position(), across);
    }
  }
  while (!_stopWalk) {
    eng::Transform* root = _transformToMove.get();
    Player* player = Player::Instance();
    if (root && player) {
      const eng::Vec3 from = root->position();
      const eng::Vec3 target = Extensions::WithY(player->transform().position() + sideways, from.y);
      // Covers a share of the remaining gap, not a fixed distance: at _walkSpeed 0.5 and a 0.02 s
      // frame that is 1%, so the walk slows as it closes in.
      root->SetPosition(eng::Lerp(from, target, _walkSpeed * world().deltaTime()));
    }
    co_await eng::NextFrame{};
  }
}

eng::Routine EnemyPopIt::JumpToPlayer() {
  while (!_stopJump) {
    // The wait comes first, so the first hop is 4 seconds after JumpToBattle.
    co_await eng::WaitSeconds{kHopInterval};
    Jump();
  }
}

void EnemyPopIt::MoveToBattle() {
  StartRoutine(MoveToPlayer());
}

void EnemyPopIt::JumpToBattle() {
  StartRoutine(JumpToPlayer());
}

void EnemyPopIt::Jump() {
  if (eng::Animator* animator = _animator.get()) animator->SetTrigger(hashInJump);
}

void EnemyPopIt::OnCollisionBegin(eng::Collider& other) {
  if (!_isInAir || !other.sceneObject().GetComponent<EnemyPopIt>()) return;
  if (eng::Animator* animator = _animator.get()) {
    animator->SetTrigger(hashInLand);
    animator->ResetTrigger(hashInJump);
  }
  _isInAir = false;
}

// ---- Attacking ------------------------------------------------------------------------

void EnemyPopIt::StartAttacking() {
  _stopJump = true;
  _stopWalk = true;
  StartRoutine(AttackInTime(eng::Random::Range(1.f, 2.f)));
}

eng::Routine EnemyPopIt::AttackInTime(float waitTime) {
  (void)waitTime;  // the request rhythm follows the clips, not this
  while (!_isAttacking) {
    NewAttack();
    eng::Animator* animator = _animator.get();
    // Read anew each round, so the pause follows the state layer 0 is in: a 1.5 s length gives 3 s
    // between requests.
    const float length = animator ? animator->GetCurrentAnimatorStateInfo(0).length : 0.f;
    co_await eng::WaitSeconds{2.f * length};
  }
}

void EnemyPopIt::NewAttack() {
  if (eng::Animator* animator = _animator.get()) animator->SetBool(hashInAttack, true);
  if (eng::Transform* root = _transformToMove.get()) {
    const eng::Vec3 current = root->eulerAngles();
    // Only the yaw goes back to its starting value; pitch and roll stay as they are.
    const eng::Vec3 heading{current.x, _initializeRotation.y, current.z};
    world().tweens().RotateTo(*root, eng::EulerToQuat(heading), kTurnBackDuration);
  }
}

void EnemyPopIt::AttackCounterIncrement() {
  if (BattleStage* stage = _battleStage.get()) stage->SetAttacks(stage->Attacks() + 1);
}

void EnemyPopIt::AttackParticleBurst() {
  if (eng::ParticleSystem* particles = _attackParticle.get()) particles->Play();
}

eng::Routine EnemyPopIt::Attack() {
  AttackCounterIncrement();
  Player* player = Player::Instance();
  if (!player) co_return;
  // Both ends of the lunge are fixed here, so a player who moves during it is not followed.
  const eng::Vec3 start = transform().position();
  const eng::Vec3 playerPosition = player->transform().position();
  const eng::Vec3 toPlayer = playerPosition - start;
  const float gap = glm::length(toPlayer);
  const eng::Vec3 direction = gap > 0.f ? toPlayer / gap : eng::kVec3Zero;
  const eng::CapsuleCollider* capsule = player->CapsuleCollider();
  // Stops one capsule radius short of the player's position: a gap of 3 and a radius of 0.5 put
  // the point 2.5 from the start.
  const eng::Vec3 attackPoint = playerPosition - direction * (capsule ? capsule->radius : 0.f);
  float percent = 0.f;
  while (percent <= 1.f) {
    eng::log::Info("PopIt ATTACK");
    percent += world().deltaTime() * kLungeSpeed;
    // The curve goes out and back: 0 at percent 0, 0.75 at 0.25, 1 at 0.5 and 0 again at 1. At 3
    // per second the lunge takes about a third of a second.
    transform().SetPosition(eng::Lerp(start, attackPoint, 4.f * (percent - percent * percent)));
    co_await eng::NextFrame{};
  }
}

// ---- Pimples and death ----------------------------------------------------------------

void EnemyPopIt::OnPimpleTouchEventHandler(eng::Component* sender, const TouchEvent&) {
  // Every enemy hears every pick: one that did not list this pimple and has pimples left
  // has nothing to do, and learns it from the pimple alone (a type check, no cast).
  Pimple* pimple = eng::ComponentCast<Pimple>(sender);
  // For a pimple with ListedTwice set this is only a maybe; the search of _pimples below settles
  // it.
  const bool mine = pimple && (pimple->IsListedBy(*this) || pimple->ListedTwice());
  if (pimple && !mine && !_pimples.empty()) return;
  if (destroyed()) return;  // dead already: the hub reaches us until the end of the frame
  if (!pimple) {
    eng::log::Error("A pimple pick was posted by something that is not a Pimple",
                    {&sceneObject(), this});
    return;
  }
  for (auto it = mine ? _pimples.begin() : _pimples.end(); it != _pimples.end(); ++it) {
    if (it->get() == pimple) {
      pimple->PimpleTouch();
      // Erasing invalidates the iterator, so the loop has to end right after.
      _pimples.erase(it);
      break;
    }
  }
  if (!_pimples.empty()) return;
  Die();
}

void EnemyPopIt::Die() {
  EventAggregator::Post(this, GameEvents::EnemyPopItDeathEvent{});
  eng::Transform* root = _transformToMove.get();
  if (eng::ObjectTemplate* deathTemplate = _deathPopit.get()) {
    eng::SceneObject& copy =
        world().Instantiate(deathTemplate->root(), transform().position(), transform().rotation());
    // The copy is made without the root as parent, so the root's scale has to be carried over by
    // hand.
    if (root) copy.transform().SetLocalScale(root->localScale());
    if (PopitDeath* death = copy.GetComponentInChildren<PopitDeath>(true)) {
      // Reward and button are handed over before Kill, so that they are in place when it runs.
      death->Reward(_rewardOnDeath);
      death->PimpleButton(_pimpleButton.get());
      death->Kill();
    }
  }
  // Destroying the root takes the model and its remaining children along; without one, only the
  // model's own object goes.
  world().Destroy(root ? root->sceneObject() : sceneObject());
}
