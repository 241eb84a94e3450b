// The volume that tells an enemy it is close enough to attack: an enemy model (a collider on
// an object with EnemyPopIt) entering it starts attacking unless IsAttacking is set. Since
// nothing sets IsAttacking, every entry starts another attack loop. Other colliders (the
// enemies' pimples, the rig) are ignored.
#pragma once

#include "engine/component.h"

class EnemyAttackTrigger : public eng::Component {
  BR_COMPONENT(EnemyAttackTrigger)

 protected:
  void OnTriggerEnter(eng::Collider& other) override;
};
