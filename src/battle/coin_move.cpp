#include "battle/coin_move.h"

#include "battle/coin_flights.h"
#include "core/event_aggregator.h"
#include "core/game_events.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"

namespace {
// Where a counter element is on screen, in pixels: a UI element's placed pivot, or the
// position of anything else.
eng::Vec3 ScreenPointOf(const eng::Transform& element, const eng::Camera& camera) {
  if (const auto* rect = element.sceneObject().GetComponent<eng::ui::RectTransform>()) {
    const eng::ui::Rect r = rect->ScreenRect(camera.screenSize());
    return eng::Vec3{r.min + r.size * rect->pivot, 0.f};
  }
  return element.position();
}
}  // namespace

void CoinMove::OnFirstFrame() {
  _handedOver = CoinFlights::Packable(sceneObject()) && CoinFlights::Of(world()).TakeOver(*this);
  if (_handedOver) return;
  _targetTransform = &transform();
  _finishCoinScaleVector = eng::Vec3{_finishCoinScale};
  SetUICoordTo3D();
}

namespace {
// Where the coins of one world fly this frame. Every coin reads the same counter through the
// same camera, so the first coin of a frame works it out and the rest take it: hundreds of
// coins in flight cost one screen-to-world conversion a frame instead of one each.
struct CachedTarget {
  uint64_t world = 0;  // World::serial
  uint64_t frame = 0;
  eng::Ref<eng::SceneObject> counter;  // null: none this frame
  eng::Ref<eng::Camera> camera;
  eng::Vec3 coinPoint{0.f};
  eng::Vec3 position{0.f};
};
CachedTarget g_target;
}  // namespace

CoinMove::FrameTarget CoinMove::TargetOf(const eng::World& w) {
  if (g_target.world != w.serial() || g_target.frame != w.frameCount()) {
    g_target.world = w.serial();
    g_target.frame = w.frameCount();
    eng::SceneObject* counter = w.FindWithTag(kCoinUITag);
    eng::Camera* camera = eng::Camera::main();
    g_target.counter = counter;
    g_target.camera = camera;
    if (counter && camera) {
      g_target.coinPoint =
          ScreenPointOf(counter->transform(), *camera) + eng::Vec3{0.f, 0.f, kCounterDepth};
      g_target.position = camera->ScreenToWorldPoint(g_target.coinPoint);
    }
  }
  return FrameTarget{g_target.counter.get(), g_target.camera.get(), g_target.coinPoint,
                     g_target.position};
}

bool CoinMove::SetUICoordTo3D() {
  const FrameTarget target = TargetOf(world());
  eng::SceneObject* counter = target.counter;
  eng::Camera* camera = target.camera;
  _coinUITransform = counter ? &counter->transform() : nullptr;
  if (!counter || !camera) {
    if (!_warned) {
      _warned = true;
      eng::log::Warning(std::string("A coin has nowhere to fly: no ") +
                            (counter ? "main camera" : "object tagged \"CoinUI\""),
                        {&sceneObject(), this});
    }
    return false;
  }
  _coinPoint = target.coinPoint;
  _targetPosition = target.position;
  return true;
}

void CoinMove::OnFrame() {
  if (_handedOver) return;
  eng::Transform* self = _targetTransform.get();
  if (!self || !SetUICoordTo3D()) return;
  const float t = eng::Clamp01(world().deltaTime() * _moveSpeed);
  const eng::Vec3 position = eng::Lerp(self->position(), _targetPosition, t);
  self->SetPosition(position);
  self->SetLocalScale(eng::Lerp(self->localScale(), _finishCoinScaleVector, t));
  const eng::Vec3 gap = position - _targetPosition;
  if (glm::dot(gap, gap) < _distance * _distance) {
    EventAggregator::Post(this, GameEvents::CoinAddedEvent{1});
    world().Destroy(sceneObject());
  }
}

void CoinMove::OnTriggerEnter(eng::Collider& other) {
  if (!_handedOver && other.sceneObject().tag() == _targetTag) world().Destroy(sceneObject());
}
