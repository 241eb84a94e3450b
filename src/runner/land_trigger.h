// A trigger volume on the path where the rig lands and stands: on the entry of a collider
// whose object carries a Player, that rig's camera plays "Land", its movement controller
// gets Stop(0.5), its camera stops walking, and the trigger's object is destroyed (at the
// end of the frame). The rig then stands until a cleared battle stage moves it on.
#pragma once

#include "engine/component.h"

class LandTrigger : public eng::Component {
  BR_COMPONENT(LandTrigger)

 protected:
  void OnTriggerEnter(eng::Collider& other) override;
};
