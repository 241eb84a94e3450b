#include "battle/coin_flights.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/coin_move.h"
#include "core/event_aggregator.h"
#include "core/game_events.h"
#include "effects/object_rotate_control.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/physics.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/world.h"

// What coins of one template share: drawing, flight, catching and spin.
struct CoinFlights::Kind {
  const eng::Mesh* mesh = nullptr;
  const eng::Material* material = nullptr;
  float distance = 5.f;
  float moveSpeed = 5.f;
  float finishScale = 0.4f;
  std::string targetTag;
  int layer = 0;
  bool collider = false;
  eng::Vec3 colliderCenter{0.f};
  float colliderRadius = 0.f;
  bool spin = false;
  bool spinLoop = false;
  eng::Ease spinEase = eng::Ease::Linear;
  eng::Vec3 spinValue{0.f};
  float spinDuration = 0.f;
  int spinAxis = -1;  // the one axis the turn is about, or -1 for a general one
  // A linear, looped whole turn about one axis turns by the same step every frame of the
  // same length, runs joining without a jump: one product per coin instead of a sine.
  bool steadySpin = false;
};

// The coins of one kind, a row each; the batch holds their world placements.
struct CoinFlights::Flock {
  Kind kind;
  eng::InstanceBatch* batch = nullptr;
  std::vector<eng::Vec3> localScales;
  std::vector<eng::TransformRef> parents;
  std::vector<uint8_t> parented;   // a parent was given (its loss ends the coin)
  std::vector<float> spinTimes;    // into the current run of the spin
  std::vector<float> spinApplied;  // the eased share of the turn applied so far
  std::vector<uint32_t> ids;       // slots; kHole where a coin went
  // Calls `fn` on every column, the batch's placements included: what reserves, moves or
  // cuts rows does it to all of them.
  template <class Fn>
  void Columns(Fn&& fn) {
    fn(batch->positions);
    fn(batch->rotations);
    fn(batch->scales);
    fn(localScales);
    fn(parents);
    fn(parented);
    fn(spinTimes);
    fn(spinApplied);
    fn(ids);
  }
  // Rows of coins that went, drawn as nothing and skipped, until they are a quarter of the
  // rows or a launch would grow the arrays: closing up moves every row behind the first
  // hole, and the oldest coins, at the front, arrive first.
  size_t holes = 0;
};

namespace {

struct Parts {
  const CoinMove* move = nullptr;
  const eng::MeshFilter* filter = nullptr;
  const eng::MeshRenderer* renderer = nullptr;
  const eng::SphereCollider* sphere = nullptr;
  const ObjectRotateControl* spin = nullptr;
};

// `c` as exactly a T (a pointer compare of type records), or null: a type made from one of
// these is not a plain coin's part.
template <class T>
const T* Exactly(const eng::Component& c) {
  return &c.type() == &eng::TypeOf<T>() ? static_cast<const T*>(&c) : nullptr;
}

// The components of a plain coin, or false.
bool PartsOf(const eng::SceneObject& o, Parts& p) {
  if (!o.activeSelf() || o.transform().childCount() != 0) return false;
  for (const auto& c : o.components()) {
    if (const auto* move = Exactly<CoinMove>(*c)) {
      if (p.move || !move->enabled()) return false;
      p.move = move;
    } else if (const auto* filter = Exactly<eng::MeshFilter>(*c)) {
      if (p.filter || filter->hasInstance()) return false;
      p.filter = filter;
    } else if (const auto* renderer = Exactly<eng::MeshRenderer>(*c)) {
      if (p.renderer || !renderer->enabled()) return false;
      p.renderer = renderer;
    } else if (const auto* sphere = Exactly<eng::SphereCollider>(*c)) {
      if (p.sphere || !sphere->isTrigger) return false;
      p.sphere = sphere;
    } else if (const auto* spin = Exactly<ObjectRotateControl>(*c)) {
      if (p.spin) return false;
      p.spin = spin;
    } else {
      return false;
    }
  }
  return p.move != nullptr;
}

bool Matches(const CoinFlights::Kind& k, const eng::SceneObject& o, const Parts& p) {
  const eng::Mesh* mesh = p.filter && p.renderer ? p.filter->sharedMesh() : nullptr;
  const eng::Material* material = p.renderer ? p.renderer->material() : nullptr;
  if (k.mesh != mesh || k.material != material || k.layer != o.layer()) {
    return false;
  }
  const CoinMove& m = *p.move;
  if (k.distance != m._distance || k.moveSpeed != m._moveSpeed ||
      k.finishScale != m._finishCoinScale || k.targetTag != m._targetTag) {
    return false;
  }
  const bool collider = p.sphere && p.sphere->enabled();
  if (k.collider != collider) return false;
  if (collider && (k.colliderCenter != p.sphere->center || k.colliderRadius != p.sphere->radius)) {
    return false;
  }
  if (k.spin != (p.spin != nullptr)) return false;
  if (p.spin && (k.spinLoop != p.spin->_isLoop || k.spinEase != p.spin->_rotateEaseType ||
                 k.spinValue != p.spin->_rotateValue || k.spinDuration != p.spin->_rotateSpeed)) {
    return false;
  }
  return true;
}

CoinFlights::Kind KindOf(const eng::SceneObject& o, const Parts& p) {
  CoinFlights::Kind k;
  k.mesh = p.filter && p.renderer ? p.filter->sharedMesh() : nullptr;
  k.material = p.renderer ? p.renderer->material() : nullptr;
  k.layer = o.layer();
  k.distance = p.move->_distance;
  k.moveSpeed = p.move->_moveSpeed;
  k.finishScale = p.move->_finishCoinScale;
  k.targetTag = p.move->_targetTag;
  k.collider = p.sphere && p.sphere->enabled();
  if (k.collider) {
    k.colliderCenter = p.sphere->center;
    k.colliderRadius = p.sphere->radius;
  }
  if (p.spin) {
    k.spin = true;
    k.spinLoop = p.spin->_isLoop;
    k.spinEase = p.spin->_rotateEaseType;
    k.spinValue = p.spin->_rotateValue;
    k.spinDuration = p.spin->_rotateSpeed;
    int axes = 0;
    for (int a = 0; a < 3; ++a) {
      if (k.spinValue[a] != 0.f) {
        ++axes;
        k.spinAxis = a;
      }
    }
    if (axes != 1) k.spinAxis = -1;
    k.steadySpin = k.spinAxis >= 0 && k.spinLoop && k.spinEase == eng::Ease::Linear &&
                   k.spinDuration > 0.f && std::fmod(k.spinValue[k.spinAxis], 360.f) == 0.f;
  }
  return k;
}

// The eased share of its turn that a spin's run has reached after `time` seconds.
float SpinShare(const CoinFlights::Kind& k, float time) {
  if (!(k.spinDuration > 0.f) || time >= k.spinDuration) return 1.f;
  return eng::EaseValue(k.spinEase, time / k.spinDuration);
}

// The turn by `share` of the spin's value about the world axes.
eng::Quat SpinTurn(const CoinFlights::Kind& k, float share) {
  if (k.spinAxis >= 0) {
    const float half = glm::radians(k.spinValue[k.spinAxis] * share) * 0.5f;
    eng::Quat q{std::cos(half), 0.f, 0.f, 0.f};
    q[k.spinAxis] = std::sin(half);  // glm keeps x, y, z at 0, 1, 2
    return q;
  }
  return eng::EulerToQuat(k.spinValue * share);
}

float LargestAxis(eng::Vec3 v) {
  return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// Whether a ball touches a collider's world volume (touching counts, as in physics).
bool BallTouches(eng::Vec3 center, float radius, const eng::ColliderShape& s) {
  using Kind = eng::ColliderShape::Kind;
  if (s.kind == Kind::Sphere) {
    const eng::Vec3 d = center - s.center;
    const float r = radius + s.radius;
    return glm::dot(d, d) <= r * r;
  }
  if (s.kind == Kind::Box) {
    const eng::Vec3 d = center - s.center;
    float gap2 = 0.f;
    for (int a = 0; a < 3; ++a) {
      const float along = glm::dot(d, s.axes[a]);
      const float out = std::abs(along) - s.halfExtents[a];
      if (out > 0.f) gap2 += out * out;
    }
    return gap2 <= radius * radius;
  }
  const eng::Vec3 ab = s.segment[1] - s.segment[0];
  const float len2 = glm::dot(ab, ab);
  const float t =
      len2 > 0.f ? std::clamp(glm::dot(center - s.segment[0], ab) / len2, 0.f, 1.f) : 0.f;
  const eng::Vec3 d = center - (s.segment[0] + ab * t);
  const float r = radius + s.radius;
  return glm::dot(d, d) <= r * r;
}

// The world's flight system, found again cheaply.
struct Current {
  uint64_t world = 0;
  eng::Ref<CoinFlights> flights;
};
Current g_current;

}  // namespace

CoinFlights::CoinFlights() = default;
CoinFlights::~CoinFlights() = default;

CoinFlights* CoinFlights::Find(const eng::World& world) {
  if (g_current.world != world.serial()) return nullptr;
  return g_current.flights.get();
}

CoinFlights& CoinFlights::Of(eng::World& world) {
  if (CoinFlights* found = Find(world)) return *found;
  eng::SceneObject& host = world.CreateObject("Coins in flight");
  host.SetSurvivesSceneLoads(true);
  CoinFlights& flights = host.AddComponent<CoinFlights>();
  g_current.world = world.serial();
  g_current.flights = &flights;
  return flights;
}

bool CoinFlights::Packable(const eng::SceneObject& coin) {
  Parts p;
  return PartsOf(coin, p);
}

CoinFlights::Flock& CoinFlights::FlockFor(const eng::SceneObject& coin) {
  Parts p;
  PartsOf(coin, p);
  for (const auto& flock : flocks_) {
    if (Matches(flock->kind, coin, p)) return *flock;
  }
  Flock& flock = *flocks_.emplace_back(std::make_unique<Flock>());
  flock.kind = KindOf(coin, p);
  flock.batch = &world().instanceBatches().Add();
  flock.batch->mesh = flock.kind.mesh;
  flock.batch->material = flock.kind.material;
  return flock;
}

CoinFlights::Handle CoinFlights::Spawn(eng::World& world, const eng::SceneObject& coin,
                                       eng::Vec3 position, eng::Quat rotation,
                                       eng::Transform* parent) {
  if (!Packable(coin)) {
    eng::SceneObject& copy = world.Instantiate(coin, position, rotation);
    if (parent) copy.transform().SetParent(parent, /*keepWorld=*/true);
    return {};
  }
  CoinFlights& flights = Of(world);
  eng::Vec3 localScale = coin.transform().localScale();
  if (parent) {
    // Kept world scale, as SetParent(keepWorld) would give it.
    const eng::Vec3 above = parent->lossyScale();
    for (int a = 0; a < 3; ++a) localScale[a] = above[a] != 0.f ? localScale[a] / above[a] : 0.f;
  }
  return flights.Launch(flights.FlockFor(coin), position, rotation, localScale, parent);
}

bool CoinFlights::TakeOver(CoinMove& coin) {
  eng::SceneObject& o = coin.sceneObject();
  if (!Packable(o)) return false;
  eng::Transform& t = o.transform();
  Launch(FlockFor(o), t.position(), t.rotation(), t.localScale(), t.parent());
  world().Destroy(o);
  return true;
}

void CoinFlights::Reserve(const eng::SceneObject& coin, size_t count) {
  if (!Packable(coin)) return;
  Flock& f = FlockFor(coin);
  const size_t n = f.ids.size() + count;
  f.Columns([n](auto& column) { column.reserve(n); });
  size_t total = 0;
  for (const auto& flock : flocks_) total += flock->ids.size();
  slots_.reserve(total + count);
  freeSlots_.reserve(total + count);
  arrivals_.reserve(total + count);
}

CoinFlights::Handle CoinFlights::Launch(Flock& flock, eng::Vec3 position, eng::Quat rotation,
                                        eng::Vec3 localScale, eng::Transform* parent) {
  // Holes go before the arrays grow: their room is the room of coins that went.
  if (flock.holes > 0 && flock.ids.size() == flock.ids.capacity()) Compact(flock);
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[slot];
  s.used = true;
  s.flock = 0;
  while (flocks_[s.flock].get() != &flock) ++s.flock;
  s.index = static_cast<uint32_t>(flock.ids.size());

  const eng::Vec3 above = parent ? parent->lossyScale() : eng::Vec3{1.f};
  flock.batch->positions.push_back(position);
  flock.batch->rotations.push_back(rotation);
  flock.batch->scales.push_back(above * localScale);
  flock.localScales.push_back(localScale);
  flock.parents.emplace_back(parent);
  flock.parented.push_back(parent ? 1 : 0);
  flock.spinTimes.push_back(0.f);
  flock.spinApplied.push_back(0.f);
  flock.ids.push_back(slot);
  return {slot, s.generation};
}

bool CoinFlights::Flying(Handle coin) const {
  return coin.generation != 0 && coin.slot < slots_.size() && slots_[coin.slot].used &&
         slots_[coin.slot].generation == coin.generation;
}

size_t CoinFlights::InFlight() const {
  size_t n = 0;
  for (const auto& flock : flocks_) n += flock->ids.size() - flock->holes;
  return n;
}

size_t CoinFlights::CountUnder(const eng::Transform& parent) const {
  size_t n = 0;
  for (const auto& flock : flocks_) {
    for (size_t i = 0; i < flock->ids.size(); ++i) {  // a hole has no parent
      if (flock->parented[i] && flock->parents[i].get() == &parent) ++n;
    }
  }
  return n;
}

void CoinFlights::States(std::vector<CoinState>& out) const {
  out.clear();
  for (const auto& flock : flocks_) {
    for (size_t i = 0; i < flock->ids.size(); ++i) {
      if (flock->ids[i] != kHole) StateOf(*flock, i, out.emplace_back());
    }
  }
}

void CoinFlights::StateOf(const Flock& flock, size_t i, CoinState& out) {
  out.position = flock.batch->positions[i];
  out.rotation = flock.batch->rotations[i];
  out.scale = flock.batch->scales[i];
  out.localScale = flock.localScales[i];
  out.parent = flock.parented[i] ? flock.parents[i].get() : nullptr;
}

bool CoinFlights::Read(Handle coin, CoinState& out) const {
  if (!Flying(coin)) return false;
  const Slot& s = slots_[coin.slot];
  StateOf(*flocks_[s.flock], s.index, out);
  return true;
}

void CoinFlights::Drop(Flock& f, size_t i) {
  Slot& s = slots_[f.ids[i]];
  s.used = false;
  ++s.generation;
  freeSlots_.push_back(f.ids[i]);
  f.ids[i] = kHole;
  f.batch->scales[i] = eng::Vec3{0.f};
  f.parents[i] = eng::TransformRef{};
  f.parented[i] = 0;
  ++f.holes;
}

void CoinFlights::CompactIfSparse(Flock& f) {
  if (f.holes > 0 && f.holes * 4 >= f.ids.size()) Compact(f);
}

void CoinFlights::Compact(Flock& f) {
  const size_t n = f.ids.size();
  size_t w = 0;
  for (size_t r = 0; r < n; ++r) {
    if (f.ids[r] == kHole) continue;
    if (w != r) {
      f.Columns([w, r](auto& column) { column[w] = column[r]; });
      slots_[f.ids[w]].index = static_cast<uint32_t>(w);
    }
    ++w;
  }
  f.holes = 0;
  if (w == n) return;
  f.Columns([w](auto& column) { column.resize(w); });
}

void CoinFlights::OnPhysicsStep() {
  eng::World& w = world();
  for (const auto& flock : flocks_) {
    Flock& f = *flock;
    const Kind& k = f.kind;
    if (!k.collider || k.targetTag.empty() || f.ids.empty() || !w.FindWithTag(k.targetTag)) {
      continue;
    }
    uint32_t mask = 0;
    for (int layer = 0; layer < 32; ++layer) {
      if (eng::Physics::LayersTouch(k.layer, layer)) mask |= 1u << layer;
    }
    const size_t n = f.ids.size();
    for (size_t i = 0; i < n; ++i) {
      const eng::Vec3 scale = f.batch->scales[i];
      if (scale == eng::Vec3{0.f}) continue;  // a hole, or waiting under an inactive parent
      const eng::Vec3 center =
          f.batch->positions[i] + f.batch->rotations[i] * (k.colliderCenter * scale);
      const float radius = k.colliderRadius * LargestAxis(scale);
      w.physics().OverlapSphere(center, radius, hits_, mask, /*hitTriggers=*/true);
      for (const eng::Collider* hit : hits_) {
        if (hit->sceneObject().tag() == k.targetTag &&
            BallTouches(center, radius, hit->worldShape())) {
          Drop(f, i);
          break;
        }
      }
    }
    CompactIfSparse(f);
  }
}

void CoinFlights::OnCreate() {
  StartSpin();
}

void CoinFlights::StartSpin() {
  // One endless tween whose every step turns every coin: the coins spin in the frame's tween
  // step, as each coin's own spin tween did.
  spinTween_ =
      world().tweens().Float(eng::Delegate<float()>::Bind<&CoinFlights::SpinValue>(this),
                             eng::Delegate<void(float)>::Bind<&CoinFlights::SpinStep>(this), 1.f,
                             1.f, {.ease = eng::Ease::Linear, .loops = -1, .owner = this});
}

void CoinFlights::SpinStep(float) {
  const float dt = world().deltaTime();
  for (const auto& flock : flocks_) {
    Flock& f = *flock;
    const Kind& k = f.kind;
    if (!k.spin) continue;
    const size_t n = f.ids.size();
    if (k.steadySpin) {  // the same turn for every coin
      const eng::Quat step = SpinTurn(k, SpinShare(k, dt));
      for (size_t i = 0; i < n; ++i) f.batch->rotations[i] = step * f.batch->rotations[i];
      continue;
    }
    // The tween's way: only the change since the last step, one run after another.
    for (size_t i = 0; i < n; ++i) {
      float time = f.spinTimes[i] + dt;
      if (k.spinLoop && k.spinDuration > 0.f && time >= k.spinDuration) {
        time = std::fmod(time, k.spinDuration);
      }
      const float share = SpinShare(k, time);
      f.spinTimes[i] = time;
      if (share == f.spinApplied[i]) continue;
      f.batch->rotations[i] =
          SpinTurn(k, share) * glm::inverse(SpinTurn(k, f.spinApplied[i])) * f.batch->rotations[i];
      f.spinApplied[i] = share;
    }
  }
}

void CoinFlights::OnFrame() {
  eng::World& w = world();
  if (!spinTween_.Running()) StartSpin();  // something killed every tween
  const float dt = w.deltaTime();
  const CoinMove::FrameTarget target = CoinMove::TargetOf(w);
  const bool flies = target.counter && target.camera;
  if (!flies && !warned_ && InFlight() > 0) {
    warned_ = true;
    eng::log::Warning(std::string("A coin has nowhere to fly: no ") +
                          (target.counter ? "main camera" : "object tagged \"CoinUI\""),
                      {&sceneObject(), this});
  }
  if (flies) warned_ = false;

  arrivals_.clear();
  for (const auto& flock : flocks_) {
    Flock& f = *flock;
    const Kind& k = f.kind;
    const size_t n = f.ids.size();
    if (n == 0) continue;
    const float t = eng::Clamp01(dt * k.moveSpeed);
    const eng::Vec3 finish{k.finishScale};
    const float reach2 = k.distance * k.distance;
    // Ring coins lie side by side: their parent is looked at once per run of them.
    const eng::Transform* lastParent = nullptr;
    eng::Vec3 above{1.f};
    bool parentActive = true;
    for (size_t i = 0; i < n; ++i) {
      if (f.ids[i] == kHole) continue;
      eng::Vec3 scaleAbove{1.f};
      if (f.parented[i]) {
        const eng::Transform* p = f.parents[i].get();
        if (!p) {  // destroyed with its parent, uncounted
          Drop(f, i);
          continue;
        }
        if (p != lastParent) {
          lastParent = p;
          parentActive = p->sceneObject().activeInHierarchy();
          above = p->lossyScale();
        }
        if (!parentActive) {
          f.batch->scales[i] = eng::Vec3{0.f};
          continue;
        }
        scaleAbove = above;
      }
      if (flies) {
        eng::Vec3& position = f.batch->positions[i];
        position = eng::Lerp(position, target.position, t);
        f.localScales[i] = eng::Lerp(f.localScales[i], finish, t);
        const eng::Vec3 gap = position - target.position;
        if (glm::dot(gap, gap) < reach2) {
          arrivals_.push_back(Arrival{&k, position, f.batch->rotations[i], f.localScales[i],
                                      f.parented[i] ? f.parents[i] : eng::TransformRef{}});
          Drop(f, i);
          continue;
        }
      }
      f.batch->scales[i] = scaleAbove * f.localScales[i];
    }
    CompactIfSparse(f);
  }
  // Posted once the arrays are settled: handlers may launch coins of their own.
  for (const Arrival& a : arrivals_) Post(a);
}

void CoinFlights::Post(const Arrival& a) {
  CoinMove* courier = courier_.get();
  if (!courier) {
    eng::SceneObject& o = world().CreateObject("Coin");
    o.SetActive(false);  // it stands in for coins; it never flies itself
    o.SetSurvivesSceneLoads(true);
    courier = &o.AddComponent<CoinMove>();
    courier_ = courier;
  }
  const Kind& k = *a.kind;
  courier->_distance = k.distance;
  courier->_moveSpeed = k.moveSpeed;
  courier->_finishCoinScale = k.finishScale;
  courier->_finishCoinScaleVector = eng::Vec3{k.finishScale};
  if (courier->_targetTag != k.targetTag) courier->_targetTag = k.targetTag;
  const CoinMove::FrameTarget target = CoinMove::TargetOf(world());
  courier->_coinUITransform = target.counter ? &target.counter->transform() : nullptr;
  courier->_coinPoint = target.coinPoint;
  courier->_targetPosition = target.position;
  eng::Transform& t = courier->transform();
  t.SetParent(a.parent.get(), /*keepWorld=*/false);
  t.SetPosition(a.position);
  t.SetRotation(a.rotation);
  t.SetLocalScale(a.localScale);
  courier->_targetTransform = &t;
  EventAggregator::Post(courier, GameEvents::CoinAddedEvent{1});
  if (CoinMove* still = courier_.get()) still->transform().SetParent(nullptr, false);
}

void CoinFlights::OnDestroy() {
  for (const auto& flock : flocks_) world().instanceBatches().Remove(flock->batch);
  flocks_.clear();
  slots_.clear();
  freeSlots_.clear();
  if (CoinMove* courier = courier_.get()) world().Destroy(courier->sceneObject());
}
