// A flying coin: spawned by a pimple pop or in a death effect's ring, it flies every frame
// towards the world point that lies in front of the camera under the on-screen coin counter,
// shrinking as it goes, and when close enough it announces itself (CoinAddedEvent, one coin;
// the coin manager counts it inside the post) and is removed.
//
// The counter is the first active object tagged "CoinUI", looked up again every frame: the
// rig moves and turns, and the target point follows the camera. It is worked out once per
// frame, by the first coin that asks, and every coin of that frame flies to that point. Its screen
// point is its placed pivot in pixels (a UI element with a RectTransform; any other object's
// position is taken as pixels already), pushed 5 units deep: the coin flies to
// Camera::main()->ScreenToWorldPoint(pivot x, pivot y, 5).
//
// Flight step, every frame from the coin's first frame on: the target is refreshed; position
// and local scale move towards it and towards _finishCoinScale by clamp01(frame time x
// _moveSpeed); when the new position is closer than _distance to the target, the coin posts
// and is destroyed (so a coin spawned within reach counts on its first step). Without a
// counter or a main camera there is no target: the coin waits where it is, with one warning.
//
// A collider tagged _targetTag entering the coin's trigger removes it uncounted.
//
// A plain coin (coin_flights.h says which) does not fly as an object: before its first step
// it hands its flight to the world's packed flight system (CoinFlights), which flies it the
// same way, and its object goes. The CoinMove that senders of CoinAddedEvent are is then the
// system's courier, placed as the arriving coin was.
//
// Designer fields:
//   _distance         arrival distance from the target point, world units (5)
//   _moveSpeed        rate of the position and scale approach, per second (5)
//   _finishCoinScale  uniform local scale the coin shrinks towards (0.4)
//   _targetTag        tag of colliders that remove the coin on contact (empty: none)
#pragma once

#include <string>

#include "engine/collider.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/math.h"
#include "engine/tracked.h"

namespace eng {
class Camera;
class SceneObject;
class World;
}  // namespace eng

class CoinMove : public eng::Component {
  BR_COMPONENT(CoinMove)

 public:
  static constexpr const char* kCoinUITag = "CoinUI";
  static constexpr float kCounterDepth = 5.f;

  float _distance = 5.f;          // designer
  float _moveSpeed = 5.f;         // designer
  float _finishCoinScale = 0.4f;  // designer
  std::string _targetTag;         // designer

  static void DescribeFields(eng::Fields<CoinMove>& f) {
    f.Add<&CoinMove::_distance>("_distance")
        .Add<&CoinMove::_moveSpeed>("_moveSpeed")
        .Add<&CoinMove::_finishCoinScale>("_finishCoinScale")
        .Add<&CoinMove::_targetTag>("_targetTag");
  }

  // Where the coins of a world fly this frame: the counter, the main camera, the counter's
  // screen point and the world point under it. Worked out by the first caller of a frame;
  // counter or camera null when there is none.
  struct FrameTarget {
    eng::SceneObject* counter = nullptr;
    eng::Camera* camera = nullptr;
    eng::Vec3 coinPoint{0.f};
    eng::Vec3 position{0.f};
  };
  static FrameTarget TargetOf(const eng::World& world);

  // Refreshes the counter element, its screen point and the world target. False (and the
  // old target kept) when there is no counter or no main camera.
  bool SetUICoordTo3D();
  // The world point the coin flies to, as of the last refresh.
  eng::Vec3 TargetPosition() const { return _targetPosition; }
  // The packed flight system flies this coin (its object is on its way out).
  bool handedOver() const { return _handedOver; }

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnTriggerEnter(eng::Collider& other) override;

 private:
  eng::TransformRef _targetTransform;  // itself, from the first frame on
  eng::Vec3 _finishCoinScaleVector{0.4f};
  eng::TransformRef _coinUITransform;
  eng::Vec3 _coinPoint{0.f};
  eng::Vec3 _targetPosition{0.f};
  bool _warned = false;
  bool _handedOver = false;

  friend class CoinFlights;  // fills in its courier
};
