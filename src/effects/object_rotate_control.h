// Turns its object by a fixed amount, once or over and over: spinning props, swinging signs.
// The turn is made as soon as the component is created, by a tween sequence of the world's
// tween system (tween.h) that plays by itself.
//
// Designer fields:
//   _isLoop          repeat the turn forever; each run restarts from the starting rotation
//   _rotateEaseType  easing of one run (default linear)
//   _rotateValue     Euler degrees added per run, about the world axes; amounts past 360
//                    degrees turn that far
//   _rotateSpeed     seconds one run takes (a duration, despite the name)
//
// The turn is relative and blends with other turns of the same object. The sequence is built
// once, when the component is created; enabling the component again does not rebuild it. It
// stops when the object is destroyed.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/tween.h"

class ObjectRotateControl : public eng::Component {
  BR_COMPONENT(ObjectRotateControl)

 public:
  bool _isLoop = false;
  eng::Ease _rotateEaseType = eng::Ease::Linear;
  eng::Vec3 _rotateValue{0.f};
  float _rotateSpeed = 0.f;

  static void DescribeFields(eng::Fields<ObjectRotateControl>& f) {
    f.Add<&ObjectRotateControl::_isLoop>("_isLoop")
        .Add<&ObjectRotateControl::_rotateEaseType>("_rotateEaseType")
        .Add<&ObjectRotateControl::_rotateValue>("_rotateValue")
        .Add<&ObjectRotateControl::_rotateSpeed>("_rotateSpeed");
  }

  // Builds and starts a new sequence with one run of the turn (looping without end with
  // _isLoop) and keeps it. Called when the component is created; a second call adds a second
  // turn on top of the first.
  void SimpleRotateObject();
  // The sequence built last (running while the turn goes on).
  eng::TweenHandle rotateSequence() const { return _rotateSequence; }

 protected:
  void OnCreate() override { SimpleRotateObject(); }

 private:
  eng::TweenHandle _rotateSequence;
};
