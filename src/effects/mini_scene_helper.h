// A small showcase scene under one object: hidden until StartScene, with the main camera moved
// between fixed camera points. Whatever shows the scene calls these operations; nothing in the
// game's flow does.
//
// Designer fields:
//   CameraPositions  the camera points, indexed from 0
//
// The camera is re-parented under the chosen point with its world pose kept, then brought to
// the point's origin (local position zero, local rotation identity) at once or over a
// duration. A timed move runs as a stepped routine on this component, so it needs the
// component's object to be active (between StartScene and StopScene).
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/delegate.h"
#include "engine/routine.h"

class MiniSceneHelper : public eng::Component {
  BR_COMPONENT(MiniSceneHelper)

 public:
  std::vector<eng::TransformRef> CameraPositions;

  static void DescribeFields(eng::Fields<MiniSceneHelper>& f) {
    f.Add<&MiniSceneHelper::CameraPositions>("CameraPositions");
  }
  static void DescribeMethods(eng::Methods<MiniSceneHelper>& m) {
    m.Add<&MiniSceneHelper::StartScene>("StartScene").Add<&MiniSceneHelper::StopScene>("StopScene");
  }

  // Shows the scene: activates this component's object.
  void StartScene();
  // Hides it again.
  void StopScene();
  // Puts the main camera under CameraPositions[position], keeping its world pose. With a
  // `time` above 0 it then blends to the point over that many seconds (SetCameraCor) and calls
  // `callback` when there; otherwise it snaps there and calls `callback` before returning.
  // `position` must be a valid index (a warning otherwise, and nothing moves); without a main
  // camera there is nothing to move either (a warning).
  void SetCamera(int position, float time, eng::Delegate<void()> callback = {});

 protected:
  // Starts hidden.
  void OnFirstFrame() override;

 private:
  // Blends the main camera from its current local pose to the point's origin: position by a
  // straight line and rotation by normalised linear blend, at t = 0 in the start call and
  // then at t += frame time / `time` once per frame; the frame on which t reaches 1 sets the
  // exact end pose and calls `callback`. Stops if the point or the camera goes away.
  eng::Routine SetCameraCor(eng::TransformRef point, float time, eng::Delegate<void()> callback);
};
