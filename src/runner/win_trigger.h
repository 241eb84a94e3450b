// The finish of a level: on the entry of a collider whose object carries a Player, that
// rig's movement controller gets Stop(1), its camera stops walking, and the running game
// controller ends the level as won (GameC::LevelEnd(true)), all inside the contact. The
// trigger stays: every new entry of the rig ends the level again.
#pragma once

#include "engine/component.h"

class WinTrigger : public eng::Component {
  BR_COMPONENT(WinTrigger)

 protected:
  void OnTriggerEnter(eng::Collider& other) override;
};
