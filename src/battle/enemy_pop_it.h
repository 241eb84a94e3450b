// A pop-it enemy: walks and hops towards the player once its stage starts, attacks from the
// attack volume, and dies when its last pimple has been popped.
//
// Lives on the enemy model, with the model's Animator ("Walk", "Jump", "Land" triggers,
// "Attack" bool) and collider. The model's parent is the enemy root, the object that walks,
// hops and turns; the root's parent is the stage. The pimples are the model's children.
//
// Before its first frame: the stage is taken from the model's grandparent, the handler joins
// PimpleTouchedEvent, the Animator, the root and the root's world heading are taken, and the
// Pimple components of the model and its active descendants are listed.
//
// Pimple picks: every enemy hears every pick. One of its own listed pimples pops (once: it
// leaves the list) and, when the list is empty, the enemy dies inside the same delivery: it
// posts EnemyPopItDeathEvent (the stages react at once), leaves a copy of _deathPopit where
// the model stands (scaled like the root, paying out _rewardOnDeath coins) and destroys its
// root. An enemy placed without pimples therefore dies at the first pick anywhere. A dead
// enemy (its removal waits for the end of the frame) ignores further picks.
//
// Approach: MoveToPlayer closes the horizontal gap to its target by _walkSpeed x frame time
// of what is left every frame (so it never arrives) until _stopWalk. The target is the
// player's position plus the sideways offset (across the player's view, level) that the root
// had from the player when the walk began, so enemies side by side keep their spacing
// instead of converging on one point; JumpToPlayer fires
// "Jump" every 4 s until _stopJump, the flag tested before each wait. The hop itself comes
// from the jump clip (AddforceToJump). A collision with another enemy while in the air lands.
//
// Attacking: StartAttacking sets both stop flags and starts AttackInTime, which requests an
// attack at once and then every twice the current state's length, for as long as the enemy
// lives (IsAttacking is never set). The attack clip's events count the attack on the stage
// (AttackCounterIncrement) and hit the player (AddforceToJump::AngryJumpLanded).
//
// Operations the clips call by name: AttackCounterIncrement, AttackParticleBurst, Attack.
#pragma once

#include <vector>

#include "battle/battle_stage.h"
#include "core/game_events.h"
#include "engine/animator.h"
#include "engine/assets.h"
#include "engine/buffer_shelf.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/particles.h"
#include "engine/routine.h"
#include "engine/tracked.h"

class Pimple;

class EnemyPopIt : public eng::Component {
  BR_COMPONENT(EnemyPopIt)

 public:
  // Enemies come back from the pool in the middle of a battle: the pimple list keeps its
  // memory across copies (buffer_shelf.h).
  EnemyPopIt() { eng::BufferShelf<eng::Ref<Pimple>>::Take(_pimples); }
  ~EnemyPopIt() override { eng::BufferShelf<eng::Ref<Pimple>>::Give(_pimples); }

  static inline const int hashInWalk = eng::Animator::StringToHash("Walk");
  static inline const int hashInJump = eng::Animator::StringToHash("Jump");
  static inline const int hashInLand = eng::Animator::StringToHash("Land");
  static inline const int hashInAttack = eng::Animator::StringToHash("Attack");

  // Designer fields, in this order.
  int _rewardOnDeath = 10;                           // coins the death effect pays out
  eng::AssetRef<eng::ObjectTemplate> _pimpleButton;  // the coin template
  eng::Ref<BattleStage> _battleStage;                // replaced by the grandparent's
  bool _stopWalk = false;
  float _walkSpeed = 0.1f;  // fraction of the gap per second
  bool _stopJump = false;
  eng::AssetRef<eng::ObjectTemplate> _deathPopit;         // carries a PopitDeath; may be empty
  eng::Ref<eng::ParticleSystem> _attackParticle;          // played when an attack lands
  eng::AssetRef<eng::ObjectTemplate> _particleForPimple;  // the pop burst of the pimples

  static void DescribeFields(eng::Fields<EnemyPopIt>& f) {
    // Coins spread over a ring in whole degrees: one per degree at most.
    f.Add<&EnemyPopIt::_rewardOnDeath>("_rewardOnDeath", eng::IntRange{0, 360})
        .Add<&EnemyPopIt::_pimpleButton>("_pimpleButton")
        .Add<&EnemyPopIt::_battleStage>("_battleStage")
        .Add<&EnemyPopIt::_stopWalk>("_stopWalk")
        .Add<&EnemyPopIt::_walkSpeed>("_walkSpeed")
        .Add<&EnemyPopIt::_stopJump>("_stopJump")
        .Add<&EnemyPopIt::_deathPopit>("_deathPopit")
        .Add<&EnemyPopIt::_attackParticle>("_attackParticle")
        .Add<&EnemyPopIt::_particleForPimple>("_particleForPimple");
  }
  static void DescribeMethods(eng::Methods<EnemyPopIt>& m) {
    m.Add<&EnemyPopIt::AttackCounterIncrement>("AttackCounterIncrement")
        .Add<&EnemyPopIt::AttackParticleBurst>("AttackParticleBurst")
        .Add<&EnemyPopIt::Attack>("Attack");
  }

  eng::ObjectTemplate* ParticleForPimple() const { return _particleForPimple.get(); }
  eng::ObjectTemplate* PimpleButton() const { return _pimpleButton.get(); }
  bool IsInAir() const { return _isInAir; }
  void SetIsInAir(bool value) { _isInAir = value; }
  bool IsAttacking() const { return _isAttacking; }
  void SetIsAttacking(bool value) { _isAttacking = value; }
  // The object that walks and hops (the model's parent), from the first frame on.
  eng::Transform* TransformToMove() const { return _transformToMove.get(); }
  eng::ParticleSystem* AttackParticle() const { return _attackParticle.get(); }
  // Pimples not popped yet.
  const std::vector<eng::Ref<Pimple>>& Pimples() const { return _pimples; }

  // The walk approach, one pass per frame; ends at the first pass that finds _stopWalk set.
  // Its first pass (inside the start, so inside StartBattleStage) takes the sideways offset.
  eng::Routine MoveToPlayer();
  // The hop approach: while _stopJump is clear, wait 4 s, then Jump().
  eng::Routine JumpToPlayer();
  // Start only the walk or only the hop approach on this enemy.
  void MoveToBattle();
  void JumpToBattle();
  // Stops walking and hopping and starts an attack-request loop; `waitTime` of that loop is
  // a random 1..2 s that it does not use.
  void StartAttacking();
  // Requests an attack now and then every 2 x the current state's length, read right after
  // the request, while IsAttacking is clear.
  eng::Routine AttackInTime(float waitTime);
  // One request: "Attack" on, and the root turns back to its starting heading over 0.3 s.
  void NewAttack();
  // Fires "Jump"; the jump clip does the hop.
  void Jump();

  // Clip events. One counted attack on the stage (and its loss rule).
  void AttackCounterIncrement();
  void AttackParticleBurst();
  // A lunge of the model at the rig's capsule and back, about a third of a second, counting
  // one attack at its start and logging "PopIt ATTACK" every frame of it.
  eng::Routine Attack();

  void OnPimpleTouchEventHandler(eng::Component* sender,
                                 const GameEvents::PimpleTouchedEvent& eventData);

 protected:
  void OnFirstFrame() override;
  void OnCollisionBegin(eng::Collider& other) override;

 private:
  void Die();

  eng::Connection touched_;  // every pimple touch, for as long as the enemy exists
  eng::Ref<eng::Animator> _animator;
  eng::TransformRef _transformToMove;
  std::vector<eng::Ref<Pimple>> _pimples;
  bool _isAttacking = false;
  bool _isInAir = false;
  eng::Vec3 _initializeRotation{0.f};  // the root's world heading at creation, Euler degrees
};
