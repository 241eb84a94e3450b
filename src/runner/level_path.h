// Marks the road of a level: the object that carries a level's BezierPath carries this too,
// with where the rig starts on it and what happens past its end. The rig, which lives in the
// main scene for the whole run, finds it when each level has loaded and rides that path
// (Player::BindToLevel). It has no behaviour of its own.
//
// Designer fields:
//   startDistance  where the rig stands when the level starts, in world units along the path
//   end            the end-of-path rule of the ride; default stop, so a rig that ever got
//                  past the win trigger holds at the road's end instead of starting over
#pragma once

#include "engine/bezier_path.h"
#include "engine/component.h"
#include "engine/component_type.h"

class LevelPath : public eng::Component {
  BR_COMPONENT(LevelPath)

 public:
  float startDistance = 0.f;                                        // designer
  eng::EndOfPathInstruction end = eng::EndOfPathInstruction::Stop;  // designer

  static void DescribeFields(eng::Fields<LevelPath>& f) {
    f.Add<&LevelPath::startDistance>("startDistance").Add<&LevelPath::end>("end");
  }

  // The path on the same object, or null when the designer forgot it.
  eng::BezierPath* Path() const { return GetComponent<eng::BezierPath>(); }
};
