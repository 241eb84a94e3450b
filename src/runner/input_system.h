// The touch dispatcher: turns the UI event system's pointer callbacks on its own object into
// four plain events any component can subscribe to. Its object needs a raycast target
// covering the screen (scene data) to hear every touch.
//
// Events (multicast, subscription order, raised inside the pointer callback; an event
// without subscribers is not raised):
//   OnTouch()                  a pointer went down on the dispatcher
//   OnRelease()                that pointer went up
//   OnSwipe(SwipeDirection)    at most once per release, after OnRelease
//   OnDragAction(Vec2 delta)   a drag step; delta in screen pixels since the previous step
//
// Swipes compare where the pointer went down and up as world points: the primary pointer's
// position (the input's, not the event's) at the main camera's near-plane depth. The
// larger of |dx| and |dy| in world x and y decides, with no minimum distance; a tie (no
// movement, or an exact diagonal) is no swipe. World axes match the screen only while the
// camera faces world +z without roll. Touches are not paired: a release uses whatever
// press point was stored last.
//
// The first dispatcher created is `Instance`; a later one keeps working on its own but
// does not register. A destroyed dispatcher leaves the place to the next one created.
#pragma once

#include <cstdint>

#include "core/singleton.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/tracked.h"
#include "engine/ui/event_system.h"

class InputSystem : public eng::Component,
                    public eng::ui::IPointerDownHandler,
                    public eng::ui::IPointerUpHandler,
                    public eng::ui::IDragHandler {
  BR_COMPONENT(InputSystem)

 public:
  enum class SwipeDirection : int32_t { Up = 0, Down = 1, Right = 2, Left = 3 };

  // The registered dispatcher, or null.
  static InputSystem* Instance() { return RegisteredInstance<InputSystem>(); }

  eng::Event<> OnTouch;
  eng::Event<> OnRelease;
  eng::Event<SwipeDirection> OnSwipe;
  eng::Event<eng::Vec2> OnDragAction;

  // UI event system callbacks (event_system.h).
  void OnPointerDown(const eng::ui::PointerEventData& data) override;
  void OnPointerUp(const eng::ui::PointerEventData& data) override;
  void OnDrag(const eng::ui::PointerEventData& data) override;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  // Writes the primary pointer as a world point into `point`; false (point untouched) when
  // there is no main camera or no input to read.
  bool GetSwipePoints(eng::Vec3& point) const;
  // Decides the swipe from the stored points and raises it.
  void Swipe();

  eng::Ref<eng::Camera> _mainCamera;
  eng::Vec3 _startTouchPosition{0.f};
  eng::Vec3 _endTouchPosition{0.f};
};
