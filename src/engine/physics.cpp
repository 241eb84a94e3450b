#include "engine/physics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace eng {
namespace {

Physics* g_current = nullptr;

using Kind = ColliderShape::Kind;

Vec3 NormalizedOrZero(const Vec3& v) {
  const float len2 = glm::dot(v, v);
  return len2 > 0.f ? v / std::sqrt(len2) : Vec3(0.f);
}

// ---- Distances --------------------------------------------------------------------------

float SqDistPointSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  float t = len2 > 0.f ? glm::dot(p - a, ab) / len2 : 0.f;
  t = Clamp01(t);
  const Vec3 d = p - (a + ab * t);
  return glm::dot(d, d);
}

// Closest points of two segments; near-parallel segments may pick any of the equally
// close pairs.
float SqDistSegmentSegment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2) {
  constexpr float kEps = 1e-12f;
  const Vec3 d1 = q1 - p1;
  const Vec3 d2 = q2 - p2;
  const Vec3 r = p1 - p2;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  float s = 0.f;
  float t = 0.f;
  if (a <= kEps && e <= kEps) return glm::dot(r, r);
  if (a <= kEps) {
    t = Clamp01(f / e);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kEps) {
      s = Clamp01(-c / a);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      s = denom > 0.f ? Clamp01((b * f - c * e) / denom) : 0.f;
      t = (b * s + f) / e;
      if (t < 0.f) {
        t = 0.f;
        s = Clamp01(-c / a);
      } else if (t > 1.f) {
        t = 1.f;
        s = Clamp01((b - c) / a);
      }
    }
  }
  const Vec3 d = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(d, d);
}

// Point in the box's frame, relative to its centre.
Vec3 ToBoxFrame(const ColliderShape& box, const Vec3& p) {
  const Vec3 d = p - box.center;
  return Vec3(glm::dot(d, box.axes[0]), glm::dot(d, box.axes[1]), glm::dot(d, box.axes[2]));
}

float SqDistLocalPointBox(const Vec3& local, const Vec3& half) {
  float sq = 0.f;
  for (int i = 0; i < 3; ++i) {
    const float excess = std::fabs(local[i]) - half[i];
    if (excess > 0.f) sq += excess * excess;
  }
  return sq;
}

// ---- Overlaps (touching counts) ---------------------------------------------------------

bool SphereSphere(const ColliderShape& a, const ColliderShape& b) {
  const Vec3 d = a.center - b.center;
  const float r = a.radius + b.radius;
  return glm::dot(d, d) <= r * r;
}

bool SphereBox(const ColliderShape& s, const ColliderShape& box) {
  return SqDistLocalPointBox(ToBoxFrame(box, s.center), box.halfExtents) <= s.radius * s.radius;
}

bool SphereCapsule(const ColliderShape& s, const ColliderShape& c) {
  const float r = s.radius + c.radius;
  return SqDistPointSegment(s.center, c.segment[0], c.segment[1]) <= r * r;
}

bool CapsuleCapsule(const ColliderShape& a, const ColliderShape& b) {
  const float r = a.radius + b.radius;
  return SqDistSegmentSegment(a.segment[0], a.segment[1], b.segment[0], b.segment[1]) <= r * r;
}

// Separating axes: the six face normals and the nine edge cross products.
bool BoxBox(const ColliderShape& a, const ColliderShape& b) {
  constexpr float kParallelSlack = 1e-6f;  // keeps near-parallel cross axes from lying
  float R[3][3];
  float absR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      R[i][j] = glm::dot(a.axes[i], b.axes[j]);
      absR[i][j] = std::fabs(R[i][j]) + kParallelSlack;
    }
  }
  const Vec3 t = ToBoxFrame(a, b.center);
  const Vec3& ea = a.halfExtents;
  const Vec3& eb = b.halfExtents;
  for (int i = 0; i < 3; ++i) {
    const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (std::fabs(t[i]) > ea[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    const float dist = std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]);
    if (dist > ra + eb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      const float dist = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
      if (dist > ra + rb) return false;
    }
  }
  return true;
}

// The distance from the box along the segment is convex, so a golden-section search finds
// its minimum; it stops as soon as a point lies within the radius.
bool BoxCapsule(const ColliderShape& box, const ColliderShape& c) {
  const Vec3 p0 = ToBoxFrame(box, c.segment[0]);
  const Vec3 p1 = ToBoxFrame(box, c.segment[1]);
  const float r2 = c.radius * c.radius;
  auto sq = [&](float t) { return SqDistLocalPointBox(p0 + (p1 - p0) * t, box.halfExtents); };
  if (sq(0.f) <= r2 || sq(1.f) <= r2) return true;
  constexpr float kInvPhi = 0.618034f;
  float lo = 0.f;
  float hi = 1.f;
  float x1 = hi - kInvPhi * (hi - lo);
  float x2 = lo + kInvPhi * (hi - lo);
  float f1 = sq(x1);
  float f2 = sq(x2);
  for (int i = 0; i < 32; ++i) {
    if (f1 <= r2 || f2 <= r2) return true;
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kInvPhi * (hi - lo);
      f1 = sq(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kInvPhi * (hi - lo);
      f2 = sq(x2);
    }
  }
  return f1 <= r2 || f2 <= r2;
}

bool Overlap(const ColliderShape& x, const ColliderShape& y) {
  if (x.kind > y.kind) return Overlap(y, x);  // Sphere < Box < Capsule
  switch (x.kind) {
    case Kind::Sphere:
      if (y.kind == Kind::Sphere) return SphereSphere(x, y);
      if (y.kind == Kind::Box) return SphereBox(x, y);
      return SphereCapsule(x, y);
    case Kind::Box:
      if (y.kind == Kind::Box) return BoxBox(x, y);
      return BoxCapsule(x, y);
    case Kind::Capsule:
      return CapsuleCapsule(x, y);
  }
  return false;
}

void ShapeBounds(const ColliderShape& s, Vec3& lo, Vec3& hi) {
  switch (s.kind) {
    case Kind::Sphere:
      lo = s.center - Vec3(s.radius);
      hi = s.center + Vec3(s.radius);
      return;
    case Kind::Box: {
      Vec3 ext(0.f);
      for (int i = 0; i < 3; ++i) ext += glm::abs(s.axes[i]) * s.halfExtents[i];
      lo = s.center - ext;
      hi = s.center + ext;
      return;
    }
    case Kind::Capsule:
      lo = glm::min(s.segment[0], s.segment[1]) - Vec3(s.radius);
      hi = glm::max(s.segment[0], s.segment[1]) + Vec3(s.radius);
      return;
  }
}

// ---- Rays (unit direction; origin strictly inside: no hit) ------------------------------

bool RaySphere(const Vec3& o, const Vec3& d, const Vec3& c, float r, float& t, Vec3& n) {
  const Vec3 m = o - c;
  const float b = glm::dot(m, d);
  const float k = glm::dot(m, m) - r * r;
  if (k < 0.f) return false;  // inside
  if (b > 0.f) return false;  // outside and heading away
  const float disc = b * b - k;
  if (disc < 0.f) return false;
  t = std::max(0.f, -b - std::sqrt(disc));
  n = r > 0.f ? (o + d * t - c) / r : -d;
  return true;
}

bool RayBox(const Vec3& o, const Vec3& d, const ColliderShape& box, float& t, Vec3& n) {
  const Vec3 lo = ToBoxFrame(box, o);
  const Vec3 ld(glm::dot(d, box.axes[0]), glm::dot(d, box.axes[1]), glm::dot(d, box.axes[2]));
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    const float e = box.halfExtents[i];
    if (std::fabs(ld[i]) < 1e-12f) {
      if (std::fabs(lo[i]) > e) return false;  // parallel to this slab and outside it
      continue;
    }
    float t1 = (-e - lo[i]) / ld[i];
    float t2 = (e - lo[i]) / ld[i];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) {
      enter = t1;
      axis = i;
    }
    exit = std::min(exit, t2);
    if (enter > exit) return false;
  }
  if (axis < 0 || enter < 0.f) return false;  // behind, or starting inside
  t = enter;
  n = ld[axis] > 0.f ? -box.axes[axis] : box.axes[axis];
  return true;
}

bool RayCapsule(const Vec3& o, const Vec3& d, const ColliderShape& c, float& t, Vec3& n) {
  const Vec3& a = c.segment[0];
  const Vec3& b = c.segment[1];
  const float r = c.radius;
  if (SqDistPointSegment(o, a, b) < r * r) return false;  // inside
  bool found = false;
  float ts;
  Vec3 ns;
  // The caps; the origin is outside both balls since it is outside the capsule.
  for (const Vec3* end : {&a, &b}) {
    if (RaySphere(o, d, *end, r, ts, ns) && (!found || ts < t)) {
      found = true;
      t = ts;
      n = ns;
    }
  }
  // The side of the cylinder between the caps.
  const Vec3 ab = b - a;
  const float len = glm::length(ab);
  if (len > 1e-6f) {
    const Vec3 u = ab / len;
    const Vec3 oa = o - a;
    const float dAxis = glm::dot(d, u);
    const float oAxis = glm::dot(oa, u);
    const Vec3 dp = d - u * dAxis;
    const Vec3 op = oa - u * oAxis;
    const float qa = glm::dot(dp, dp);
    const float qb = glm::dot(op, dp);
    const float qc = glm::dot(op, op) - r * r;
    if (qa > 1e-12f) {
      const float h = qb * qb - qa * qc;
      if (h >= 0.f) {
        const float tc = (-qb - std::sqrt(h)) / qa;
        const float y = oAxis + tc * dAxis;
        if (tc >= 0.f && y >= 0.f && y <= len && (!found || tc < t)) {
          found = true;
          t = tc;
          const Vec3 p = o + d * tc;
          n = r > 0.f ? (p - (a + u * y)) / r : -d;
        }
      }
    }
  }
  return found;
}

bool RayShape(const Vec3& o, const Vec3& d, const ColliderShape& s, float& t, Vec3& n) {
  switch (s.kind) {
    case Kind::Sphere:
      return RaySphere(o, d, s.center, s.radius, t, n);
    case Kind::Box:
      return RayBox(o, d, s, t, n);
    case Kind::Capsule:
      return RayCapsule(o, d, s, t, n);
  }
  return false;
}

// ---- Layer names ------------------------------------------------------------------------

std::string* LayerNames() {
  static std::string names[LayerMask::kLayerCount] = {"Default"};
  return names;
}

// Bumped whenever the contacts change: every physics then sorts its colliders again.
uint32_t g_contactsVersion = 1;

uint32_t* LayerContacts() {
  static uint32_t touches[LayerMask::kLayerCount] = {
      ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
      ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
  return touches;
}

// Placements of collider objects. Consecutive colliders with the same parent (the bubbles
// of one enemy) reuse the parent's world placement, so a pass costs about one matrix
// product per collider instead of one per level of the hierarchy. Valid for one pass only:
// transforms may change between passes.
class PlacementCache {
 public:
  ColliderShape ShapeOf(const Collider& c) {
    const Transform& t = c.transform();
    const Mat4 local = TRS(t.localPosition(), t.localRotation(), t.localScale());
    const Transform* parent = t.parent();
    if (!parent) return c.ShapeAt(local, t.localRotation());
    if (parent != parent_) {
      parent_ = parent;
      parentMatrix_ = parent->LocalToWorldMatrix();
      parentRotation_ = parent->rotation();
    }
    return c.ShapeAt(parentMatrix_ * local, glm::normalize(parentRotation_ * t.localRotation()));
  }

 private:
  const Transform* parent_ = nullptr;
  Mat4 parentMatrix_{1.f};
  Quat parentRotation_{kQuatIdentity};
};

bool Queryable(const Collider& c, uint32_t mask, bool hitTriggers) {
  if (!hitTriggers && c.isTrigger) return false;
  if (!LayerMask::Contains(mask, c.sceneObject().layer())) return false;
  return c.isActiveAndEnabled();
}

}  // namespace

// ---- Ray and plane ----------------------------------------------------------------------

Ray::Ray(const Vec3& o, const Vec3& d) : origin(o), direction(NormalizedOrZero(d)) {}

Plane::Plane(const Vec3& n, float d) : normal(NormalizedOrZero(n)), distance(d) {}

Plane::Plane(const Vec3& n, const Vec3& point)
    : normal(NormalizedOrZero(n)), distance(-glm::dot(normal, point)) {}

float Plane::GetDistanceToPoint(const Vec3& point) const {
  return glm::dot(normal, point) + distance;
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
  const float along = glm::dot(ray.direction, normal);
  if (std::fabs(along) < 1e-6f) {
    enter = 0.f;
    return false;
  }
  enter = -GetDistanceToPoint(ray.origin) / along;
  return enter > 0.f;
}

// ---- Layers -----------------------------------------------------------------------------

uint32_t LayerMask::GetMask(std::initializer_list<int> layers) {
  uint32_t bits = 0;
  for (int layer : layers) {
    if (layer < 0 || layer >= kLayerCount) {
      log::Error("Layer " + std::to_string(layer) + " is outside 0..31");
      continue;
    }
    bits |= 1u << layer;
  }
  return bits;
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t bits = 0;
  for (std::string_view name : names) {
    const int layer = Physics::NameToLayer(name);
    if (layer < 0) {
      log::Error("No layer is named '" + std::string(name) + "'");
      continue;
    }
    bits |= 1u << layer;
  }
  return bits;
}

bool FieldTraits<LayerMask>::Read(const FieldCursor& c, LayerMask& v) {
  if (c.kind() == FieldCursor::Kind::Int) {
    int bits = 0;
    if (!c.Read(bits)) return false;
    v = LayerMask(static_cast<uint32_t>(bits));
    return true;
  }
  if (!c.ExpectArray()) return false;
  uint32_t bits = 0;
  for (size_t i = 0; i < c.Size(); ++i) {
    const FieldCursor item = c.At(i);
    int layer = -1;
    if (item.kind() == FieldCursor::Kind::String) {
      std::string name;
      if (!item.Read(name)) return false;
      layer = Physics::NameToLayer(name);
      if (layer < 0) {
        item.Error("no layer is named '" + name + "'");
        return false;
      }
    } else {
      if (!item.Read(layer)) return false;
      if (layer < 0 || layer >= LayerMask::kLayerCount) {
        item.Error("layer " + std::to_string(layer) + " is outside 0..31");
        return false;
      }
    }
    bits |= 1u << layer;
  }
  v = LayerMask(bits);
  return true;
}

void Physics::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= LayerMask::kLayerCount) {
    log::Error("Cannot name layer " + std::to_string(layer) + ": layers are 0..31");
    return;
  }
  LayerNames()[layer] = std::move(name);
}

int Physics::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  const std::string* names = LayerNames();
  for (int i = 0; i < LayerMask::kLayerCount; ++i) {
    if (names[i] == name) return i;
  }
  return -1;
}

void Physics::SetLayerContacts(int layer, uint32_t touches) {
  if (layer < 0 || layer >= LayerMask::kLayerCount) {
    log::Error("Cannot set the contacts of layer " + std::to_string(layer) + ": layers are 0..31");
    return;
  }
  LayerContacts()[layer] = touches;
  ++g_contactsVersion;
}

void Physics::ResetLayerContacts() {
  std::fill_n(LayerContacts(), LayerMask::kLayerCount, ~0u);
  ++g_contactsVersion;
}

bool Physics::LayersTouch(int a, int b) {
  if (Quiet(a) || Quiet(b)) return false;
  if (a < 0 || a >= LayerMask::kLayerCount || b < 0 || b >= LayerMask::kLayerCount) {
    return true;  // an object outside 0..31 is in no mask but still meets the world
  }
  const uint32_t* touches = LayerContacts();
  return LayerMask::Contains(touches[a], b) && LayerMask::Contains(touches[b], a);
}

const std::string& Physics::LayerToName(int layer) {
  static const std::string kNone;
  if (layer < 0 || layer >= LayerMask::kLayerCount) return kNone;
  return LayerNames()[layer];
}

// ---- Registration -----------------------------------------------------------------------

Physics::Physics() {
  g_current = this;
  contactsSeen_ = g_contactsVersion;
}

Physics::~Physics() {
  for (Proxy& p : proxies_) {
    if (p.collider) p.collider->physics_ = nullptr;
  }
  for (Group& g : groups_) {
    if (g.parent && g.parent->groupPhysics_ == this) {
      Transform& parent = const_cast<Transform&>(*g.parent);
      parent.groupPhysics_ = nullptr;
      parent.firstGroup_ = kNone;
    }
  }
  if (g_current == this) g_current = nullptr;
}

Physics* Physics::Current() {
  return g_current;
}

bool Physics::Quiet(int layer) {
  return layer >= 0 && layer < LayerMask::kLayerCount && LayerContacts()[layer] == 0;
}

namespace {
bool HasBody(const SceneObject& o) {
  for (const auto& c : o.components()) {
    if (const Rigidbody* body = ComponentCast<Rigidbody>(c.get())) {
      if (body->isActiveAndEnabled()) return true;
    }
  }
  return false;
}

// The ball around a shape's centre that holds it.
float ReachOf(const ColliderShape& s) {
  switch (s.kind) {
    case Kind::Sphere:
      return s.radius;
    case Kind::Box:
      return glm::length(s.halfExtents);
    case Kind::Capsule:
      return 0.5f * glm::length(s.segment[1] - s.segment[0]) + s.radius;
  }
  return 0.f;
}

// How far the placement can stretch a length: its largest axis scale when the axes stay
// square to each other (rotations and scales along them), else a bound that holds for any
// shear.
float StretchOf(const Mat4& m) {
  const Vec3 a(m[0]);
  const Vec3 b(m[1]);
  const Vec3 c(m[2]);
  const float aa = glm::dot(a, a);
  const float bb = glm::dot(b, b);
  const float cc = glm::dot(c, c);
  constexpr float kSquare = 1e-4f;
  const auto square = [&](const Vec3& x, float xx, const Vec3& y, float yy) {
    const float d = glm::dot(x, y);
    return d * d <= kSquare * kSquare * xx * yy;
  };
  if (square(a, aa, b, bb) && square(a, aa, c, cc) && square(b, bb, c, cc)) {
    return std::sqrt(std::max({aa, bb, cc}));
  }
  return std::sqrt(aa + bb + cc);
}

// Whether the ray's stretch up to `maxDistance` may come within `reach` of `center`. Generous
// by a hair, so that rounding never turns away a shape that lies inside the ball; NaN
// bounds say yes.
bool RayReaches(const Vec3& o, const Vec3& d, float maxDistance, const Vec3& center, float reach) {
  const Vec3 to = center - o;
  const float along = std::clamp(glm::dot(to, d), 0.f, maxDistance);
  const Vec3 gap = to - d * along;
  const float r = reach * 1.001f + 1e-4f;
  return !(glm::dot(gap, gap) > r * r);
}

// The shape of a collider on a child of the placement `parent` (whose rotation is
// `rotation`), as PlacementCache works it out.
ColliderShape ShapeUnder(const Collider& c, const Mat4& parent, const Quat& rotation) {
  const Transform& t = c.transform();
  const Mat4 local = TRS(t.localPosition(), t.localRotation(), t.localScale());
  return c.ShapeAt(parent * local, glm::normalize(rotation * t.localRotation()));
}
}  // namespace

uint32_t Physics::NewProxy() {
  if (!freeProxies_.empty()) {
    const uint32_t proxy = freeProxies_.back();
    freeProxies_.pop_back();
    return proxy;
  }
  proxies_.emplace_back();
  return static_cast<uint32_t>(proxies_.size() - 1);
}

void Physics::FreeProxy(uint32_t proxy) {
  proxies_[proxy] = Proxy{};
  if (proxy < proxyEntry_.size()) proxyEntry_[proxy] = kNone;
  freeProxies_.push_back(proxy);
}

void Physics::Add(Collider& c) {
  c.physics_ = this;
  c.id_ = nextId_++;
  ++count_;
  // Its transforms tell it about every move from here on.
  Transform& t = c.transform();
  c.nextOnObject_ = t.ownColliders_;
  t.ownColliders_ = &c;
  c.proxy_ = NewProxy();
  proxies_[c.proxy_].collider = &c;
  if (!Quiet(c.sceneObject().layer())) {
    entries_.push_back(MakeEntry(c));  // the newest id: the list stays sorted
    c.inEntries_ = true;
    MapEntries(entries_.size() - 1);
    Stale(c);
  }
  Join(c);
  // Worked out again at the next query: code sets a new collider's size right after adding it.
  if (!c.grouped_) QueueMoved(c);
}

void Physics::Remove(Collider& c) {
  Remove(c, /*countDown=*/true);
}

void Physics::Remove(Collider& c, bool countDown) {
  if (c.physics_ != this) return;
  if (c.inEntries_) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), c.id_,
                               [](const Entry& e, uint32_t id) { return e.id < id; });
    if (it != entries_.end() && it->id == c.id_ && it->collider == &c) {
      // Only cleared here: the contact pass may be walking the list right now.
      it->collider = nullptr;
      it->active = false;
      proxyEntry_[c.proxy_] = kNone;
      ++holes_;
    }
  }
  --count_;
  // Its own transform outlives its components; a collider freed without its hooks may
  // have lost its ancestors already.
  SceneObject* o = c.sceneObjectOrNull();
  if (c.proxy_ < proxies_.size() && proxies_[c.proxy_].collider == &c) {
    Leave(c, countDown);
    FreeProxy(c.proxy_);
  }
  if (o) {
    Transform& t = o->transform();
    for (Collider** link = &t.ownColliders_; *link; link = &(*link)->nextOnObject_) {
      if (*link == &c) {
        *link = c.nextOnObject_;
        break;
      }
    }
  }
  c.nextOnObject_ = nullptr;
  c.physics_ = nullptr;
  c.inEntries_ = false;
  c.moveQueued_ = false;
  c.regroupQueued_ = false;
  c.relistQueued_ = false;
  c.entryStale_ = false;
}

// ---- Places in the grids ----------------------------------------------------------------

bool Physics::Fits(const Collider& c) const {
  const Proxy& p = proxies_[c.proxy_];
  const int layer = c.sceneObject().layer();
  const Transform* parent = c.transform().parent();
  if (Quiet(layer) && parent) {
    return p.slot == Slot::Member && groups_[p.group].parent == parent &&
           groups_[p.group].layer == layer;
  }
  return p.slot == Slot::Single && p.grid == GridOf(layer);
}

void Physics::CountUp(Transform* from, int delta) {
  for (Transform* up = from; up; up = up->parent_) {
    up->colliders_ = static_cast<uint32_t>(static_cast<int>(up->colliders_) + delta);
  }
}

uint32_t Physics::GroupFor(const Collider& c, int layer) {
  Transform& parent = *c.transform().parent_;
  if (parent.groupPhysics_ && parent.groupPhysics_ != this) return kNone;  // another's groups
  if (parent.groupPhysics_ == this) {
    for (uint32_t g = parent.firstGroup_; g != kNone; g = groups_[g].nextOfParent) {
      if (groups_[g].parent != &parent) break;
      if (groups_[g].layer == layer) return g;
    }
  }
  uint32_t index;
  if (!freeGroups_.empty()) {
    index = freeGroups_.back();
    freeGroups_.pop_back();
  } else {
    index = static_cast<uint32_t>(groups_.size());
    groups_.emplace_back();
  }
  Group& g = groups_[index];
  g = Group{};
  g.parent = &parent;
  g.layer = layer;
  g.nextOfParent = parent.groupPhysics_ == this ? parent.firstGroup_ : kNone;
  parent.firstGroup_ = index;
  parent.groupPhysics_ = this;
  ++parent.ownCount_;
  CountUp(&parent, 1);
  g.proxy = NewProxy();
  Proxy& box = proxies_[g.proxy];
  box.slot = Slot::Group;
  box.group = index;
  box.grid = GridOf(layer);
  const Vec3 at = parent.position();  // placed for real before the next query
  grids_[box.grid].Insert(g.proxy, at, at);
  NoteGrid(box.grid);
  return index;
}

void Physics::Join(Collider& c) {
  const uint32_t proxy = c.proxy_;
  const int layer = c.sceneObject().layer();
  const uint32_t group = Quiet(layer) && c.transform().parent() ? GroupFor(c, layer) : kNone;
  if (group != kNone) {
    Proxy& p = proxies_[proxy];
    p.slot = Slot::Member;
    p.group = group;
    p.grid = -1;
    p.nextMember = groups_[group].first;
    groups_[group].first = proxy;
    c.grouped_ = true;
    ++c.transform().groupedOwn_;
    TouchGroup(group, /*local=*/true);
    return;
  }
  Proxy& p = proxies_[proxy];
  p.slot = Slot::Single;
  p.shape = c.worldShape();
  p.grid = GridOf(layer);
  c.grid_ = static_cast<uint8_t>(p.grid);
  Vec3 lo, hi;
  ShapeBounds(p.shape, lo, hi);
  grids_[p.grid].Insert(proxy, lo, hi);
  NoteGrid(p.grid);
  c.grouped_ = false;
  Transform& t = c.transform();
  ++t.ownCount_;
  CountUp(&t, 1);
}

void Physics::Leave(Collider& c, bool countDown) {
  const uint32_t proxy = c.proxy_;
  Proxy& p = proxies_[proxy];
  SceneObject* o = c.sceneObjectOrNull();
  if (p.slot == Slot::Single) {
    grids_[p.grid].Remove(proxy);
    NoteGrid(p.grid);
    if (o) {
      Transform& t = o->transform();
      --t.ownCount_;
      if (countDown) {
        CountUp(&t, -1);
      } else {
        --t.colliders_;  // its ancestors may be gone already
      }
    }
  } else if (p.slot == Slot::Member) {
    if (o) --o->transform().groupedOwn_;
    Group& g = groups_[p.group];
    for (uint32_t* link = &g.first; *link != kNone; link = &proxies_[*link].nextMember) {
      if (*link == proxy) {
        *link = p.nextMember;
        break;
      }
    }
    if (g.first == kNone) {
      // The last one: the group goes. Its parent may be gone already (a scene freed).
      if (countDown) {
        Transform& parent = const_cast<Transform&>(*g.parent);
        for (uint32_t* link = &parent.firstGroup_; *link != kNone;
             link = &groups_[*link].nextOfParent) {
          if (*link == p.group) {
            *link = g.nextOfParent;
            break;
          }
        }
        if (parent.firstGroup_ == kNone) parent.groupPhysics_ = nullptr;
        --parent.ownCount_;
        CountUp(&parent, -1);
      }
      grids_[proxies_[g.proxy].grid].Remove(g.proxy);
      NoteGrid(proxies_[g.proxy].grid);
      FreeProxy(g.proxy);
      g = Group{};
      freeGroups_.push_back(p.group);
    } else {
      TouchGroup(p.group, /*local=*/true);
    }
  }
  p.slot = Slot::Free;
  p.group = kNone;
  p.nextMember = kNone;
  p.grid = -1;
  c.grouped_ = false;
}

void Physics::CollidersMoved(Transform& t) {
  // Grouped ones follow their parent, which hears the same move.
  for (Collider* c = t.ownColliders_; c; c = c->nextOnObject_) {
    if (c->physics_ && !c->grouped_) c->physics_->QueueMoved(*c);
  }
  if (Physics* physics = t.groupPhysics_) {
    for (uint32_t g = t.firstGroup_; g != kNone; g = physics->groups_[g].nextOfParent) {
      if (physics->groups_[g].parent != &t) break;
      physics->TouchGroup(g, /*local=*/false);
    }
  }
}

void Physics::CollidersShifted(Transform& t) {
  for (Collider* c = t.ownColliders_; c; c = c->nextOnObject_) {
    if (c->physics_ && c->grouped_) {
      c->physics_->TouchGroup(c->physics_->proxies_[c->proxy_].group, /*local=*/true);
    }
  }
}

void Physics::CollidersRegrouped(Transform& t) {
  for (Collider* c = t.ownColliders_; c; c = c->nextOnObject_) {
    Physics* physics = c->physics_;
    if (!physics) continue;
    // At once, so that a group never holds a collider that is no longer its parent's child
    // (that parent may go before the next query). Grids and groups may change inside hooks;
    // the contact entries change only between steps.
    if (!physics->Fits(*c)) {
      physics->Leave(*c, /*countDown=*/true);
      physics->Join(*c);
    }
    if (!c->relistQueued_) {
      c->relistQueued_ = true;
      physics->relist_.push_back(c->proxy_);
    }
  }
}

void Physics::QueueMoved(Collider& c) {
  Stale(c);
  if (c.moveQueued_) return;
  c.moveQueued_ = true;
  moved_[c.grid_].push_back(c.proxy_);
  movedGrids_ |= uint64_t{1} << c.grid_;
}

void Physics::TouchGroup(uint32_t group, bool local) {
  Group& g = groups_[group];
  if (local) g.localDirty = true;
  if (g.queued) return;
  g.queued = true;
  movedGroups_.push_back(group);
}

void Physics::NoteContactsChange() {
  if (contactsSeen_ == g_contactsVersion) return;
  contactsSeen_ = g_contactsVersion;
  for (Proxy& p : proxies_) {
    Collider* c = p.collider;
    if (!c) continue;
    if (!c->regroupQueued_) {
      c->regroupQueued_ = true;
      regroup_.push_back(c->proxy_);
    }
    if (!c->relistQueued_) {
      c->relistQueued_ = true;
      relist_.push_back(c->proxy_);
    }
  }
}

void Physics::Regroup() {
  NoteContactsChange();
  for (uint32_t proxy : regroup_) {
    Collider* c = proxies_[proxy].collider;
    if (!c || !c->regroupQueued_) continue;
    c->regroupQueued_ = false;
    if (Fits(*c)) continue;
    Leave(*c, /*countDown=*/true);
    Join(*c);
  }
  regroup_.clear();
}

void Physics::Relist() {
  for (uint32_t proxy : relist_) {
    Collider* c = proxies_[proxy].collider;
    if (!c || !c->relistQueued_) continue;
    c->relistQueued_ = false;
    const bool wanted = !Quiet(c->sceneObject().layer());
    if (wanted == c->inEntries_) {
      if (!wanted) continue;
      // Another layer that has contacts, or other contacts: its grid may have changed too.
      if (const uint32_t index = proxyEntry_[c->proxy_]; index != kNone) {
        SetLayerOf(entries_[index], c->sceneObject().layer());
      }
      Stale(*c);
      continue;
    }
    auto it = std::lower_bound(entries_.begin(), entries_.end(), c->id_,
                               [](const Entry& e, uint32_t id) { return e.id < id; });
    const size_t index = static_cast<size_t>(it - entries_.begin());
    if (wanted) {
      if (it != entries_.end() && it->id == c->id_) {
        *it = MakeEntry(*c);  // its own hole from an earlier leave
        --holes_;
        MapEntries(index);
      } else {
        entries_.insert(it, MakeEntry(*c));
        MapEntries(index);
      }
      c->inEntries_ = true;
      Stale(*c);
      continue;
    }
    if (it != entries_.end() && it->id == c->id_ && it->collider == c) {
      it->collider = nullptr;
      it->active = false;
      proxyEntry_[c->proxy_] = kNone;
      ++holes_;
    }
    c->inEntries_ = false;
    c->entryStale_ = false;
  }
  relist_.clear();
}

void Physics::PlaceProxy(uint32_t proxy, const ColliderShape& shape) {
  Vec3 lo, hi;
  ShapeBounds(shape, lo, hi);
  PlaceProxy(proxy, shape, lo, hi);
}

void Physics::PlaceProxy(uint32_t proxy, const ColliderShape& shape, const Vec3& lo,
                         const Vec3& hi) {
  Proxy& p = proxies_[proxy];
  p.shape = shape;
  grids_[p.grid].Move(proxy, lo, hi);
}

void Physics::PlaceGroup(uint32_t index) {
  Group& g = groups_[index];
  if (!g.queued) return;
  g.queued = false;
  if (g.localDirty) {
    // The members in the parent's space: a ball around the middle of their bounds. Their
    // world shapes are worked out again when a ray reaches the box.
    Vec3 lo(std::numeric_limits<float>::infinity());
    Vec3 hi(-std::numeric_limits<float>::infinity());
    for (uint32_t m = g.first; m != kNone; m = proxies_[m].nextMember) {
      Proxy& p = proxies_[m];
      p.shape = ShapeUnder(*p.collider, Mat4(1.f), kQuatIdentity);
      const float reach = ReachOf(p.shape);
      lo = glm::min(lo, p.shape.center - Vec3(reach));
      hi = glm::max(hi, p.shape.center + Vec3(reach));
    }
    g.localCenter = (lo + hi) * 0.5f;
    g.localReach = 0.f;
    for (uint32_t m = g.first; m != kNone; m = proxies_[m].nextMember) {
      Proxy& p = proxies_[m];
      g.localReach =
          std::max(g.localReach, glm::length(p.shape.center - g.localCenter) + ReachOf(p.shape));
    }
    g.localDirty = false;
  }
  g.matrix = g.parent->LocalToWorldMatrix();
  g.rotation = g.parent->rotation();
  const Vec3 center(g.matrix * Vec4(g.localCenter, 1.f));
  const float reach = StretchOf(g.matrix) * g.localReach;
  const Vec3 half(reach);
  g.worldCenter = center;
  g.worldReach = reach;
  const Proxy& box = proxies_[g.proxy];
  grids_[box.grid].Move(g.proxy, center - half, center + half);
}

void Physics::NoteGrid(int grid) {
  const uint64_t bit = uint64_t{1} << grid;
  liveGrids_ = grids_[grid].size() > 0 ? (liveGrids_ | bit) : (liveGrids_ & ~bit);
}

void Physics::SyncQueries(uint32_t mask) {
  Regroup();
  // Only the grids the query walks: the coins' moves wait for the contact pass.
  for (uint64_t grids = movedGrids_ & mask; grids != 0; grids &= grids - 1) {
    const int g = std::countr_zero(grids);
    PlacementCache placements;
    for (uint32_t proxy : moved_[g]) {
      Collider* c = proxies_[proxy].collider;
      if (!c || !c->moveQueued_) continue;
      c->moveQueued_ = false;
      if (proxies_[proxy].slot == Slot::Single) PlaceProxy(proxy, placements.ShapeOf(*c));
    }
    moved_[g].clear();
    movedGrids_ &= ~(uint64_t{1} << g);
  }
  for (uint32_t group : movedGroups_) PlaceGroup(group);
  movedGroups_.clear();
  // Later moves are news again.
  if (++detail::g_placementEpoch == 0) detail::g_placementEpoch = 1;
}

void Physics::Stale(Collider& c) {
  if (!c.inEntries_ || c.entryStale_) return;
  c.entryStale_ = true;
  stale_.push_back(c.proxy_);
}

void Physics::DestroyPending(Component& component) {
  Collider* c = dynamic_cast<Collider*>(&component);
  if (c && c->physics_) c->physics_->Stale(*c);
}

Physics::Entry Physics::MakeEntry(Collider& c) const {
  Entry e{};
  e.collider = &c;
  e.object = &c.sceneObject();
  e.id = c.id_;
  e.proxy = c.proxy_;
  e.moving = HasBody(c.sceneObject());
  e.active = false;  // until its first refresh
  SetLayerOf(e, c.sceneObject().layer());
  return e;
}

void Physics::SetLayerOf(Entry& e, int layer) {
  const bool inRange = layer >= 0 && layer < LayerMask::kLayerCount;
  e.layer = static_cast<int8_t>(inRange ? layer : -1);
  e.touches = inRange ? LayerContacts()[layer] : ~0u;
}

void Physics::MapEntries(size_t first) {
  if (proxyEntry_.size() < proxies_.size()) proxyEntry_.resize(proxies_.size(), kNone);
  for (size_t i = first; i < entries_.size(); ++i) {
    // A hole's grid item may belong to another collider by now.
    if (entries_[i].collider) proxyEntry_[entries_[i].proxy] = static_cast<uint32_t>(i);
  }
}

void Physics::Compact() {
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].collider) continue;
    if (kept != i) entries_[kept] = entries_[i];
    ++kept;
  }
  entries_.resize(kept);
  MapEntries(0);
  holes_ = 0;
}

void Physics::BodyChanged(const Collider& c) {
  if (c.inEntries_) bodyChanged_.push_back(c.id_);
}

void Physics::RefreshBodies() {
  for (uint32_t id : bodyChanged_) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, uint32_t key) { return e.id < key; });
    if (it != entries_.end() && it->id == id && it->collider) {
      it->moving = HasBody(it->collider->sceneObject());
    }
  }
  bodyChanged_.clear();
}

// ---- Contacts ---------------------------------------------------------------------------

void Physics::RefreshShapes() {
  // Every collider of a grid with contacts is an entry, placed below when it moved; those
  // that cannot be (not active now) wait in the queue again.
  for (int g = 0; g < kGrids; ++g) {
    if (g < LayerMask::kLayerCount && Quiet(g)) continue;
    moved_[g].clear();
    movedGrids_ &= ~(uint64_t{1} << g);
  }
  // Refreshing may mark entries again (requeue below): those wait for the next step.
  refreshing_.swap(stale_);
  stale_.clear();
  PlacementCache placements;
  for (uint32_t proxy : refreshing_) {
    Collider* c = proxies_[proxy].collider;
    if (!c || !c->entryStale_) continue;
    c->entryStale_ = false;
    const uint32_t index = proxy < proxyEntry_.size() ? proxyEntry_[proxy] : kNone;
    if (index == kNone) continue;
    Entry& e = entries_[index];
    // Not placed now: looked at again at the next step, and a move still waits for queries.
    const auto requeue = [&] {
      if (c->moveQueued_) {
        c->moveQueued_ = false;
        QueueMoved(*c);
      } else {
        Stale(*c);
      }
    };
    // A registered collider is enabled on an active object (it leaves in its disable hook):
    // only a pending destroy, which marks it stale, can end its part before that.
    e.active = !c->destroyed();
    if (!e.active) {
      requeue();
      continue;
    }
    e.trigger = c->isTrigger;
    // No pairs to find (its layer's contacts changed since the list was made).
    if (e.touches == 0) {
      requeue();
      continue;
    }
    const Proxy& p = proxies_[proxy];
    if (p.slot != Slot::Single) {  // not placed on its own: nothing to pair with
      e.active = false;
      requeue();
      continue;
    }
    // The shape is kept once, in its grid item, which the pick reads too.
    const ColliderShape shape = placements.ShapeOf(*c);
    ShapeBounds(shape, e.lo, e.hi);
    c->moveQueued_ = false;
    e.grid = static_cast<uint8_t>(p.grid);
    PlaceProxy(proxy, shape, e.lo, e.hi);
  }
  refreshing_.clear();
  if (++detail::g_placementEpoch == 0) detail::g_placementEpoch = 1;
}

void Physics::TryPair(uint32_t xi, uint32_t yi) {
  const Entry& x = entries_[xi];
  const Entry& y = entries_[yi];
  if (y.lo.x > x.hi.x || x.lo.x > y.hi.x || y.lo.y > x.hi.y || x.lo.y > y.hi.y || y.lo.z > x.hi.z ||
      x.lo.z > y.hi.z) {
    return;
  }
  if (x.object == y.object) return;
  if (!Overlap(proxies_[x.proxy].shape, proxies_[y.proxy].shape)) return;
  const uint32_t a = std::min(xi, yi);  // entries are in registration order
  const uint32_t b = std::max(xi, yi);
  const uint64_t key = (static_cast<uint64_t>(entries_[a].id) << 32) | entries_[b].id;
  const bool trigger = x.trigger || y.trigger;
  current_.push_back(Pair{key, a, b, trigger});
}

void Physics::FindPairs() {
  current_.clear();
  if (proxyEntry_.size() < proxies_.size()) proxyEntry_.resize(proxies_.size(), kNone);
  // Each pair once: a reporting collider pairs with every still one it meets, and with a
  // reporting one only when that one comes later in the entries.
  for (uint32_t xi = 0; xi < entries_.size(); ++xi) {
    const Entry& x = entries_[xi];
    // A layer that touches none (the pick's bubbles) never looks for partners.
    if (!x.active || !Reports(x) || x.touches == 0) continue;
    const auto consider = [&](uint32_t yi) {
      if (yi == kNone || yi == xi) return;
      const Entry& y = entries_[yi];
      if (!y.active) return;
      if (Reports(y) && yi < xi) return;
      if (!LayersTouch(x.layer, y.layer)) return;
      TryPair(xi, yi);
    };
    if (grids_[x.grid].IsLarge(x.proxy)) {
      // A volume over many cells: a pass over the entries is cheaper than its cells.
      for (uint32_t yi = 0; yi < entries_.size(); ++yi) {
        if (entries_[yi].active) consider(yi);
      }
      continue;
    }
    for (uint64_t grids = liveGrids_; grids != 0; grids &= grids - 1) {
      const int g = std::countr_zero(grids);
      if (!LayersTouch(x.layer, g)) continue;  // grid 32: objects outside 0..31
      grids_[g].Query(x.lo, x.hi, [&](uint32_t other) { consider(proxyEntry_[other]); });
    }
  }
}

void Physics::Step() {
  // Closing the list moves every entry: only once the holes are a good part of it.
  Regroup();
  Relist();
  if (holes_ > 0 && holes_ * 4 >= entries_.size()) Compact();
  RefreshBodies();
  RefreshShapes();
  FindPairs();
  std::sort(current_.begin(), current_.end(),
            [](const Pair& x, const Pair& y) { return x.key < y.key; });

  began_.clear();
  size_t j = 0;
  for (const Pair& p : current_) {
    while (j < previous_.size() && previous_[j] < p.key) ++j;
    if (j < previous_.size() && previous_[j] == p.key) continue;
    began_.push_back(p);
  }
  previous_.clear();
  for (const Pair& p : current_) previous_.push_back(p.key);

  // The bookkeeping is done first: hooks may add and remove colliders from here on.
  for (const Pair& p : began_) Dispatch(p);
}

void Physics::Dispatch(const Pair& p) {
  const Collider* a = entries_[p.a].collider;
  const Collider* b = entries_[p.b].collider;
  if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) return;
  Notify(p.a, p.b, p.trigger);
  Notify(p.b, p.a, p.trigger);
}

void Physics::Notify(uint32_t self, uint32_t other, bool trigger) {
  // Re-read on every call: a hook may have removed either collider, or added components.
  for (size_t k = 0;; ++k) {
    Collider* me = entries_[self].collider;
    Collider* them = entries_[other].collider;
    if (!me || !them) return;
    const auto& components = me->sceneObject().components();
    if (k >= components.size()) return;
    Component* c = components[k].get();
    if (!c->isActiveAndEnabled()) continue;
    if (trigger) {
      c->OnTriggerEnter(*them);
    } else {
      c->OnCollisionBegin(*them);
    }
  }
}

// ---- Queries ----------------------------------------------------------------------------

namespace {
// The hit both ray casts report for the nearest collider they found.
void FillHit(RaycastHit& hit, const Vec3& origin, const Vec3& dir, float distance,
             Collider& collider, const Vec3& normal) {
  hit.collider = &collider;
  hit.distance = distance;
  hit.normal = normal;
  hit.point = origin + dir * distance;
  hit.transform = &collider.transform();
}
}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t mask,
                      bool hitTriggers) const {
  if (!(maxDistance >= 0.f)) return false;
  const Vec3 dir = NormalizedOrZero(ray.direction);  // also takes hand-filled rays
  if (dir == Vec3(0.f)) return false;
  bool found = false;
  float best = maxDistance;
  uint32_t bestId = 0;
  Collider* bestCollider = nullptr;
  Vec3 bestNormal{0.f};
  const auto test = [&](Collider* c, const ColliderShape& shape) {
    float t;
    Vec3 n;
    if (!RayShape(ray.origin, dir, shape, t, n)) return;
    // Equal distances go to the earlier-registered collider, as in a pass in that order.
    const bool better = found ? (t < best || (t == best && c->id_ < bestId)) : t <= best;
    if (!better) return;
    found = true;
    best = t;
    bestId = c->id_;
    bestCollider = c;
    bestNormal = n;
  };
  const auto visit = [&](uint32_t proxy) {
    const Proxy& p = proxies_[proxy];
    if (p.slot != Slot::Group) {
      if (p.collider && Queryable(*p.collider, mask, hitTriggers)) test(p.collider, p.shape);
      return best;
    }
    const Group& g = groups_[p.group];
    if (!RayReaches(ray.origin, dir, best, g.worldCenter, g.worldReach)) return best;
    // The members' shapes under the box's placement, worked out only now that a ray
    // reached their ball.
    for (uint32_t m = g.first; m != kNone; m = proxies_[m].nextMember) {
      const Proxy& member = proxies_[m];
      if (!Queryable(*member.collider, mask, hitTriggers)) continue;
      test(member.collider, ShapeUnder(*member.collider, g.matrix, g.rotation));
    }
    return best;
  };
  // The grids of the mask's layers, each walked as far as the best hit so far.
  const uint64_t wanted = liveGrids_ & mask;  // objects outside 0..31 are in no mask
  for (uint64_t grids = wanted; grids != 0; grids &= grids - 1) {
    grids_[std::countr_zero(grids)].Raycast(ray.origin, dir, best, visit);
  }
  if (!found) return false;
  FillHit(hit, ray.origin, dir, best, *bestCollider, bestNormal);
  return true;
}

bool Physics::RaycastBruteForce(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t mask,
                                bool hitTriggers) const {
  if (!(maxDistance >= 0.f)) return false;
  const Vec3 dir = NormalizedOrZero(ray.direction);  // also takes hand-filled rays
  if (dir == Vec3(0.f)) return false;
  bool found = false;
  float best = maxDistance;
  Collider* bestCollider = nullptr;
  Vec3 bestNormal{0.f};
  PlacementCache placements;
  for (const Proxy& p : proxies_) {
    Collider* c = p.collider;
    if (!c || !Queryable(*c, mask, hitTriggers)) continue;
    float t;
    Vec3 n;
    if (!RayShape(ray.origin, dir, placements.ShapeOf(*c), t, n)) continue;
    // Slots are not in registration order: equal distances go to the earlier-registered.
    const bool better = found ? (t < best || (t == best && c->id_ < bestCollider->id_)) : t <= best;
    if (!better) continue;
    found = true;
    best = t;
    bestCollider = c;
    bestNormal = n;
  }
  if (!found) return false;
  FillHit(hit, ray.origin, dir, best, *bestCollider, bestNormal);
  return true;
}

size_t Physics::OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& results,
                              uint32_t mask, bool hitTriggers) const {
  results.clear();
  ColliderShape probe;
  probe.kind = Kind::Sphere;
  probe.center = center;
  probe.radius = std::fabs(radius);
  PlacementCache placements;
  for (const Proxy& p : proxies_) {
    Collider* c = p.collider;
    if (!c || !Queryable(*c, mask, hitTriggers)) continue;
    if (Overlap(probe, placements.ShapeOf(*c))) results.push_back(c);
  }
  // Slots are not in registration order.
  std::sort(results.begin(), results.end(),
            [](const Collider* a, const Collider* b) { return a->id_ < b->id_; });
  return results.size();
}

}  // namespace eng
