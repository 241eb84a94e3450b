#include "runner/input_system.h"

#include <cmath>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/world.h"

void InputSystem::OnCreate() {
  RegisterFirstInstance(this);
}

void InputSystem::OnFirstFrame() {
  _mainCamera = eng::Camera::main();
  if (!_mainCamera) {
    eng::log::Warning("InputSystem on '" + name() + "' found no main camera; swipes are off",
                      {&sceneObject(), this});
  }
}

void InputSystem::OnPointerDown(const eng::ui::PointerEventData& data) {
  (void)data;
  OnTouch.Raise();
  GetSwipePoints(_startTouchPosition);
}

void InputSystem::OnPointerUp(const eng::ui::PointerEventData& data) {
  (void)data;
  OnRelease.Raise();
  if (GetSwipePoints(_endTouchPosition)) Swipe();
}

void InputSystem::OnDrag(const eng::ui::PointerEventData& data) {
  OnDragAction.Raise(data.delta);
}

bool InputSystem::GetSwipePoints(eng::Vec3& point) const {
  const eng::Camera* camera = _mainCamera.get();
  if (!camera) return false;
  // The input's primary pointer, not the event's position: the two differ once several
  // fingers are down, and the swipe follows the primary one.
  const eng::Vec2 screen = world().input().mousePosition();
  point = camera->ScreenToWorldPoint(eng::Vec3{screen.x, screen.y, camera->nearClipPlane});
  return true;
}

void InputSystem::Swipe() {
  const float dx = _endTouchPosition.x - _startTouchPosition.x;
  const float dy = _endTouchPosition.y - _startTouchPosition.y;
  const float ax = std::abs(dx);
  const float ay = std::abs(dy);
  // Strict comparisons: a tie (no movement, an exact diagonal) is no swipe.
  if (dx > 0.f && ax > ay) {
    OnSwipe.Raise(SwipeDirection::Right);
  } else if (dx < 0.f && ax > ay) {
    OnSwipe.Raise(SwipeDirection::Left);
  } else if (dy > 0.f && ax < ay) {
    OnSwipe.Raise(SwipeDirection::Up);
  } else if (dy < 0.f && ax < ay) {
    OnSwipe.Raise(SwipeDirection::Down);
  }
}
