// Carries the rig along the level's road: every frame it advances a distance along a
// Bezier path by its current speed and puts its scene object on the path point at that
// distance.
//
// Only the position is set; the rotation belongs to the movement controller's turns and the
// view-change trigger. Speed changes come from the movement controller's tweens, which read
// and write `Speed`, so the follower itself never eases anything.
//
// Designer fields:
//   pathCreator    the path ridden; the rig's binding to a level sets it (player.h)
//   _speed         world units per second along the path (default 5)
//   _dstTravelled  distance travelled in world units; a non-zero value starts further on
//   end            what a distance past the path's end means (default loop)
#pragma once

#include "engine/bezier_path.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/tracked.h"

class PathFollower : public eng::Component {
  BR_COMPONENT(PathFollower)

 public:
  eng::Ref<eng::BezierPath> pathCreator;                            // designer
  float _speed = 5.f;                                               // designer
  float _dstTravelled = 0.f;                                        // designer
  eng::EndOfPathInstruction end = eng::EndOfPathInstruction::Loop;  // designer

  static void DescribeFields(eng::Fields<PathFollower>& f) {
    f.Add<&PathFollower::pathCreator>("pathCreator")
        .Add<&PathFollower::_speed>("_speed")
        .Add<&PathFollower::_dstTravelled>("_dstTravelled")
        .Add<&PathFollower::end>("end");
  }

  float Speed() const { return _speed; }
  void SetSpeed(float speed) { _speed = speed; }
  float DistanceTravelled() const { return _dstTravelled; }
  eng::BezierPath* Path() const { return pathCreator.get(); }

  // Rides `path` from `distance` under `rule`, and stands on that point at once (not at the
  // next frame), so that physics sees the rig there before the follower's next advance.
  // A null path leaves the follower standing where it is.
  void Follow(eng::BezierPath* path, float distance, eng::EndOfPathInstruction rule);

 protected:
  // distance += speed x frame time, then the object goes to the point at that distance. The
  // path is asked every frame, so a path that moves or changes shows at once. Without a path
  // nothing moves and the distance does not grow.
  void OnFrame() override;
};
