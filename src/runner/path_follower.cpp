/*
 * Places its object on a Bezier path at a stored distance, which grows each frame by speed x frame
 * time: 5 units/s over 0.02 s adds 0.1.
 */
#include "runner/path_follower.h"

#include "engine/scene_object.h"
#include "engine/world.h"

void PathFollower::Follow(eng::BezierPath* path, float distance, eng::EndOfPathInstruction rule) {
  pathCreator = path;
  _dstTravelled = distance;
  end = rule;
  if (path) transform().SetPosition(path->PointAtDistance(_dstTravelled, end));
}

void PathFollower::OnFrame() {
  const eng::BezierPath* path = pathCreator.get();
  if (!path) return;
  _dstTravelled += _speed * world().deltaTime();
  transform().SetPosition(path->PointAtDistance(_dstTravelled, end));
}
