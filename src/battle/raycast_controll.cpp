/*
 * Turns mouse and touch input into pimple picks on each physics step. The mouse button and the
 * touches are separate paths that both end in Pick, which moves the finger model and casts a ray
 * into the scene. A hit on an active pimple is only announced, with the pimple as the event's
 * sender; the popping is done by the enemy that listens. The finger is taken from the player once,
 * before the first frame, and without it a step does nothing.
 */
#include "battle/raycast_controll.h"

#include "battle/pimple.h"
#include "core/event_aggregator.h"
#include "core/game_events.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "runner/hands_animation_controller.h"
#include "runner/player.h"

namespace {
constexpr int kPickButton = 1;  // the secondary mouse button drives the pointer path

// The finger model's band of the screen, in fractions of its size: off centre, so the
// finger never covers the right hand that points it.
constexpr float kBandMinX = 0.1f;
constexpr float kBandMaxX = 0.7f;
constexpr float kBandMinY = 0.2f;
constexpr float kBandMaxY = 0.8f;

// A touch resting in place does not pick; it has to begin, move or lift.
bool Picks(eng::TouchPhase phase) {
  return phase == eng::TouchPhase::Began || phase == eng::TouchPhase::Moved ||
         phase == eng::TouchPhase::Ended;
}
}  // namespace

void RaycastControll::OnFirstFrame() {
  if (Player* player = Player::Instance()) _finger = player->Finger();
}

void RaycastControll::FingerIn() {
  Player* player = Player::Instance();
  if (HandsAnimationController* hands = player ? player->HandsAnimationController() : nullptr) {
    hands->RightHandFingerIn();
  }
}

void RaycastControll::OnPhysicsStep() {
  if (!_finger) return;
  eng::World& w = world();
  const eng::Input& input = w.input();
  eng::ui::EventSystem& events = w.eventSystem();

  if (input.GetMouseButtonDown(kPickButton) && events.IsPointerOverGameObject()) {
    FingerIn();
    EventAggregator::Post(this, GameEvents::OnFirstScreenTouchEvent{});
  }
  if (input.GetMouseButton(kPickButton) && events.IsPointerOverGameObject()) {
    Pick(input.mousePosition());
  }

  const int touches = input.touchCount();
  if (touches == 0) return;
  // Judged once, before the post below, and reused by the loop for touch 0, so a listener that
  // changes the interface cannot alter the answer halfway through the step.
  const bool firstOnSurface = OverTouchSurface(input.GetTouch(0).position);
  // Sent on every step that has exactly one touch on the surface, whatever its phase, so listeners
  // must put up with repeats.
  if (touches == 1 && firstOnSurface) {
    EventAggregator::Post(this, GameEvents::OnFirstScreenTouchEvent{});
  }
  for (int i = 0; i < touches; ++i) {
    const eng::Touch& touch = input.GetTouch(i);
    if (!Picks(touch.phase)) continue;
    if (i == 0 ? !firstOnSurface : !OverTouchSurface(touch.position)) continue;
    Pick(touch.position);
  }
}

// With no surface set, any interface object under the point counts. With one set, the hit must be
// that very object, so a different object hit there blocks the pick.
bool RaycastControll::OverTouchSurface(eng::Vec2 screen) const {
  const eng::SceneObject* hit = world().eventSystem().Raycast(screen);
  if (!hit) return false;
  const eng::SceneObject* surface = _touchSurface.get();
  return !surface || hit == surface;
}

void RaycastControll::Pick(eng::Vec2 pointer) {
  eng::Camera* camera = eng::Camera::main();
  eng::Transform* finger = _finger.get();
  if (!camera || !finger) return;
  const eng::Ray ray = camera->ScreenPointToRay(pointer);
  // Moved before the cast, so the finger follows the pointer even when nothing is hit. The ray
  // uses the raw pointer while the finger is held to its band, so pimples outside the band can
  // still be picked.
  finger->SetPosition(GetWorldPositionOnPlane(eng::Vec3{pointer, 0.f}));

  eng::RaycastHit hit;
  world().physics().SyncQueries(_layerMask);
  if (!world().physics().Raycast(ray, hit, _rayLength, _layerMask)) return;
  Pimple* pimple = hit.transform ? hit.transform->sceneObject().GetComponent<Pimple>() : nullptr;
  // Popped pimples stay in place but inactive, so dragging across one again posts nothing.
  if (!pimple || !pimple->IsActive()) return;
  // Synchronous: the owning enemy has popped the pimple (and maybe died) when this returns.
  EventAggregator::Post(pimple, GameEvents::PimpleTouchedEvent{});
  FingerIn();
}

eng::Vec3 RaycastControll::GetWorldPositionOnPlane(eng::Vec3 screenPosition) const {
  eng::Camera* camera = eng::Camera::main();
  Player* player = Player::Instance();
  if (!camera || !player) return screenPosition;
  const eng::Vec2 screen = camera->screenSize();
  // On a 1000 x 2000 screen x is held to 100..700 and y to 400..1600, so a pointer at (900, 100)
  // places the finger as if at (700, 400).
  const eng::Vec3 clamped{eng::Clamp(screenPosition.x, kBandMinX * screen.x, kBandMaxX * screen.x),
                          eng::Clamp(screenPosition.y, kBandMinY * screen.y, kBandMaxY * screen.y),
                          screenPosition.z};
  const eng::Ray ray = camera->ScreenPointToRay(eng::Vec2{clamped});
  const eng::Transform& rig = player->transform();
  const eng::Vec3 forward = rig.forward();
  // The plane faces along the rig's forward, not the camera's, so the finger keeps one distance
  // ahead of the player wherever the pointer goes.
  const eng::Plane plane(forward, rig.position() + forward * _fingerDistance);
  float enter = 0.f;
  plane.Raycast(ray, enter);  // parallel: 0, the ray's origin; behind: negative, kept
  return ray.GetPoint(enter);
}
