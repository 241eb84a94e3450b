// A self-destruct timer for designer objects: each time the component is enabled it
// schedules the destruction of its own scene object `sec` seconds of game time later.
//
// The schedule is a tween sequence (a wait, then the call), not a routine of the component,
// so it keeps running while the object is inactive or the component disabled, as a
// scheduled removal should. Enabling again before it is due schedules another one; the
// first due destroys the object (the removal itself happens at the end of that frame).
// The schedules go with the component.
//
// The death effect carries one (templates/popit_death.json) with a delay long enough for
// its squash, its burst and every ring coin's flight to the counter: the coins are its
// children and would go with it.
//
// Designer field:
//   sec  delay before the object is destroyed, seconds (1)
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"

class AutoDestroy : public eng::Component {
  BR_COMPONENT(AutoDestroy)

 public:
  float sec = 1.f;  // designer

  static void DescribeFields(eng::Fields<AutoDestroy>& f) { f.Add<&AutoDestroy::sec>("sec"); }

 protected:
  void OnEnable() override;

 private:
  void DestroyOwnObject();
};
