// The UI event system: which UI element the pointer is over, and the delivery of pointer
// down, up, drag and click to the elements it touches.
//
// Hit test. A pointer is over a target when an active, enabled Graphic with raycastTarget
// set, on an object with a rectangle (a RectTransform, or the canvas itself) beneath an
// enabled canvas, contains the point, and no enabled CanvasGroup on it or above has
// blocksRaycasts false. Alpha plays no part: a fully transparent image still catches the
// pointer. The topmost target wins: later root canvases above earlier ones (canvas.h),
// and within a tree children above their parent and later siblings above earlier ones.
//
// Pointers. Every touch is a pointer with its finger id; the mouse's primary button is the
// pointer kMousePointerId. `Process` runs once per frame, at frame step 1, right after
// the input's BeginFrame, and delivers in this order per pointer, touches in input order
// after the mouse:
//   - press (touch Began, mouse button 0 down): OnPointerDown to the handlers of the
//     nearest object, from the topmost target up through its parents, that has one;
//   - move while pressed: OnDrag, with delta the movement since the previous frame, to the
//     nearest object with a drag handler above the pressed target;
//   - release (touch Ended or Canceled, mouse button 0 up): a last OnDrag when the pointer
//     moved, then OnPointerUp to the nearest object with an up handler above the target
//     pressed, wherever the pointer is now; then a click on the nearest enabled Button
//     above the pressed target when the release is over that same button and it is
//     interactable, by its own flag and by every CanvasGroup above it, both at the press
//     and at the release. A canceled touch never clicks.
// Handlers are the active, enabled components of that object implementing the interface,
// in the order they were added. A handler may create, deactivate or destroy objects: each
// later delivery looks its target up again, and a destroyed press target receives nothing.
//
// Queries read the input given to the last `Process` and the UI as it is at the call, so
// a physics step sees panels opened earlier in the frame. Canvases are scaled to that
// input's screen size. Nothing here allocates once the
// list of root canvases has reached its size.
#pragma once

#include <array>
#include <vector>

#include "engine/event.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/tracked.h"

namespace eng {
class SceneObject;
}

namespace eng::ui {

class Canvas;
class Button;

// Transient: handlers must not keep a reference to it.
struct PointerEventData {
  int pointerId = 0;        // finger id, or EventSystem::kMousePointerId
  Vec2 position{0.f};       // pixels, now
  Vec2 delta{0.f};          // pixels since this pointer's previous event
  Vec2 pressPosition{0.f};  // pixels, where the pointer went down
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEventData& data) = 0;
};

class EventSystem {
 public:
  static constexpr int kMousePointerId = -1;

  EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // Frame step 1, after `input.BeginFrame()`. `input` must outlive later queries.
  void Process(const Input& input);

  // Whether the primary pointer (input.mousePosition()) is over a target.
  bool IsPointerOverGameObject() const;
  // Whether the pointer with this id (a finger id of this frame, or kMousePointerId) is
  // over a target; an unknown finger is over nothing.
  bool IsPointerOverGameObject(int pointerId) const;
  // The object of the topmost target at a screen point, or null.
  SceneObject* Raycast(Vec2 screen) const;

  // Every click this system delivers, after the button's own handlers ran (a click that
  // switches the sound on is heard). Clicks made in code (Button::Click) are not raised.
  Event<Button&> onClick;

 private:
  struct Pointer {
    int id = 0;
    bool pressed = false;
    Vec2 pressPosition{0.f};
    Vec2 lastPosition{0.f};
    Ref<SceneObject> target;  // topmost target hit by the press
    Ref<Button> button;       // click candidate
  };

  Pointer* Slot(int id);
  void Press(Pointer& p, Vec2 position);
  void Drag(Pointer& p, Vec2 position);
  void Release(Pointer& p, Vec2 position, bool canceled);
  Vec2 ScreenSize() const;

  const Input* input_ = nullptr;
  std::array<Pointer, Input::kMaxTouches + 1> pointers_{};
  mutable std::vector<Canvas*> roots_;  // scratch for the hit test
};

}  // namespace eng::ui
