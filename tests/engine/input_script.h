// Scripted pointer input for tests: a finger pressed, dragged and released through the
// input's real raw feed, so the phases, the primary pointer and the UI event system see
// exactly what a frontend would give them. The test runs the frames in between.
#pragma once

#include "engine/input.h"
#include "engine/math.h"

namespace test {

class ScriptedFinger {
 public:
  explicit ScriptedFinger(eng::Input& input, int fingerId = 0) : input_(input), id_(fingerId) {}

  int fingerId() const { return id_; }
  eng::Vec2 position() const { return at_; }

  void Press(eng::Vec2 at) {
    at_ = at;
    input_.TouchDown(id_, at);
  }
  void MoveTo(eng::Vec2 to) {
    at_ = to;
    input_.TouchMove(id_, to);
  }
  // Moves to `to` in `steps` equal moves with a call of `frame` after each, as a finger
  // that travels across several frames.
  template <class Frame>
  void DragTo(eng::Vec2 to, int steps, Frame&& frame) {
    const eng::Vec2 from = at_;
    for (int i = 1; i <= steps; ++i) {
      MoveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
      frame();
    }
  }
  void Release() { input_.TouchUp(id_, at_); }
  void Cancel() { input_.TouchCancel(id_); }
  // Down and up before the next frame.
  void Tap(eng::Vec2 at) {
    Press(at);
    Release();
  }

 private:
  eng::Input& input_;
  int id_;
  eng::Vec2 at_{0.f};
};

}  // namespace test
