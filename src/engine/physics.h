// Physics queries and contacts over the colliders of the live scenes (collider.h).
//
// Nothing is simulated: objects go where their transforms put them, and physics looks at
// them where they are at the moment of a query or a step. It answers ray casts (the touch
// pick, cast every physics step) and sphere overlaps, and once per physics step it finds
// the pairs of colliders that began to touch and calls their hooks.
//
// Layers: every scene object has a layer 0..31 (`SceneObject::layer()`); a layer mask is a
// 32-bit set of layers. Queries take a mask and ignore colliders whose object's layer is
// not in it. An object with a layer outside 0..31 is in no mask.
//
// Contacts, `Step()`, run after the physics-step hooks of every component. Pairs that
// overlap now and did not in the previous step have begun:
//   - if either collider is a trigger, every active component of both objects gets
//     OnTriggerEnter, each with the other object's collider;
//   - else, if at least one of the two is moving (a Rigidbody on its object), both get
//     OnCollisionBegin the same way. Two still solids never report.
// Begins are reported in registration order of the pairs (the earlier-registered collider
// first, then the other), and within a pair the earlier-registered collider's object is
// called first. A pair begins once and not again while it keeps overlapping; it begins
// again after a step without overlap. A collider that appears (is enabled, or its object
// activated or created) already overlapping something reports that on the next step.
// Components are called while active even before their first frame. Colliders on the same
// object never pair up, and neither do colliders whose layers do not touch (a project
// setting, `SetLayerContacts`: the bubbles of a battle are there for the pick alone, and
// coins in flight have nothing to say to each other).
//
// A collider that is destroyed, disabled or deactivated loses its pairs without any call.
// Hooks may do any of that, and create colliders, while the calls are made. A pair whose
// collider is no longer active when its turn comes is skipped. Within a pair's calls, a
// collider destroyed by a hook still lets the other side hear (a trigger that removes
// itself on entry); one disabled, deactivated or freed at once (a scene removed) ends them.
//
// A step looks again only at the colliders that something happened to since the last one:
// moved (their own transform or one above), enabled, destroyed, a body come or gone, a new
// layer or new layer contacts. The rest keep their bounds, so a still trigger volume costs
// the pass nothing until a partner's bounds reach it.
//
// The physics that colliders join is `Physics::Current()`: the most recently made one,
// until it goes (the world owns one per run; a test may make its own). Queries and steps
// never allocate once the lists have grown to the scene's size.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/broadphase.h"
#include "engine/collider.h"
#include "engine/component_type.h"
#include "engine/math.h"

namespace eng {

class SceneObject;
class Transform;

// A half-line from `origin` along the unit vector `direction`.
struct Ray {
  Vec3 origin{0.f};
  Vec3 direction{kVec3Forward};

  Ray() = default;
  // Normalises `direction`; a zero direction stays zero and such a ray hits nothing.
  Ray(const Vec3& origin, const Vec3& direction);
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The plane of the points p with dot(normal, p) + distance == 0; `normal` is unit length.
struct Plane {
  Vec3 normal{kVec3Up};
  float distance = 0.f;

  Plane() = default;
  // Normalises `normal`; `distance` is kept as given.
  Plane(const Vec3& normal, float distance);
  // The plane through `point` facing `normal` (normalised).
  Plane(const Vec3& normal, const Vec3& point);

  // Signed distance of `point`, positive on the side the normal faces.
  float GetDistanceToPoint(const Vec3& point) const;
  // `enter` := the distance along the ray to the plane. True only when the plane lies in
  // front of the origin. A ray parallel to the plane gives false and 0; a plane behind the
  // origin gives false and the negative distance, which callers may use on purpose.
  bool Raycast(const Ray& ray, float& enter) const;
};

// What a ray cast hit first.
struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0.f};
  Vec3 normal{0.f};                // unit surface normal at `point`, facing the ray's origin side
  float distance = 0.f;            // from the ray's origin to `point`
  Transform* transform = nullptr;  // of the hit collider's own object
};

// A set of layers as bits: layer i is bit i. Converts to and from the bare bits, so a
// designer field of this type goes straight into a query. Default: every layer.
struct LayerMask {
  static constexpr int kLayerCount = 32;
  uint32_t value = ~0u;

  constexpr LayerMask() = default;
  constexpr LayerMask(uint32_t bits) : value(bits) {}
  constexpr operator uint32_t() const { return value; }

  // False for layers outside 0..31.
  static constexpr bool Contains(uint32_t mask, int layer) {
    return layer >= 0 && layer < kLayerCount && ((mask >> layer) & 1u) != 0;
  }
  // The mask of the listed layers; numbers outside 0..31 are skipped with an error.
  static uint32_t GetMask(std::initializer_list<int> layers);
  // The mask of the named layers (Physics::SetLayerName); unknown names are skipped with
  // an error.
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
};

// In scene files a layer mask is a number (its bits; -1 for every layer) or a list of
// layer numbers and names, e.g. ["Pimples", 9]. Names must be set before the file loads.
template <>
struct FieldTraits<LayerMask> : PlainFieldTraits<LayerMask> {
  static bool Read(const FieldCursor& c, LayerMask& v);
};

class Physics {
 public:
  Physics();
  // Colliders still registered are let go; they take no part anywhere afterwards.
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The physics that colliders join when they are enabled, or null.
  static Physics* Current();

  // One contact pass: finds the pairs that began to overlap and calls their hooks (see
  // above). Call once per physics step, after the physics-step hooks.
  void Step();

  // Brings the pick's grids up to date: colliders that changed layer, parent or contacts
  // find their place, and the moved colliders of the `mask` layers' grids and the moved
  // groups are placed again (the coins' moves wait for the contact pass). Call it before
  // Raycast with the mask the ray will use, after the last move the ray must see: the
  // queries themselves change nothing.
  void SyncQueries(uint32_t mask = ~0u);

  // The nearest collider along the ray within `maxDistance`, among active colliders whose
  // object's layer is in `mask` (triggers too when `hitTriggers`). A ray that starts
  // strictly inside a collider does not hit that collider (the camera sits inside the
  // rig's capsule and inside the trigger volumes it rides through; those must not shield
  // the pick); starting on a surface and going in hits it at distance 0. Equal distances
  // go to the earlier-registered collider. `hit` is written only on a hit.
  //
  // The pick runs every physics step against every pimple of a battle, so it looks only at
  // the colliders along the ray (a grid of their bounds, broadphase.h), whose bounds follow
  // every change of a transform as of the last SyncQueries for the ray's layers. A collider's own
  // fields (sizes, `isTrigger`) changed by code while it is enabled reach the grid and the contacts
  // at its own next move, or when it is enabled again (code that sets them right after adding it is
  // in time); on a layer that touches no layer (the contact pass skips those) also when a collider
  // under the same parent comes or goes: such colliders under one parent share one box, placed from
  // the parent alone, so that a hopping enemy costs one placement and not thirty.
  bool Raycast(const Ray& ray, RaycastHit& hit,
               float maxDistance = std::numeric_limits<float>::infinity(), uint32_t mask = ~0u,
               bool hitTriggers = true) const;
  // The same answer by a plain pass over every collider, each shape worked out afresh: the
  // reference the grid is tested against (it needs no SyncQueries).
  bool RaycastBruteForce(const Ray& ray, RaycastHit& hit,
                         float maxDistance = std::numeric_limits<float>::infinity(),
                         uint32_t mask = ~0u, bool hitTriggers = true) const;

  // Replaces `results` with the active colliders (in registration order) that overlap the
  // ball, with the same filters as Raycast; returns their number. Shapes are worked out
  // afresh: it needs no SyncQueries.
  size_t OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& results,
                       uint32_t mask = ~0u, bool hitTriggers = true) const;

  // Layer names, shared by every physics (a project setting). Layer 0 is "Default".
  static void SetLayerName(int layer, std::string name);
  // The layer with that name, or -1.
  static int NameToLayer(std::string_view name);
  // The name of a layer, empty for unnamed or out-of-range layers.
  static const std::string& LayerToName(int layer);

  // Contacts between layers, shared by every physics (a project setting, read with the
  // build list): `touches` holds the layers a collider on `layer` can pair with. A pair
  // reports only when each side's layer touches the other's; an object outside 0..31 meets
  // every layer that touches some layer. Every layer touches every layer until set;
  // `ResetLayerContacts` goes back to that. Queries ignore it.
  static void SetLayerContacts(int layer, uint32_t touches);
  static void ResetLayerContacts();
  static bool LayersTouch(int a, int b);

  // Colliders registered now (active or destroyed but not yet removed).
  size_t colliderCount() const { return count_; }

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class Transform;
  friend class World;

  // One grid per layer, and one for objects outside 0..31: the pick walks the bubbles' grid
  // alone, and a coin looks for partners only among the layers it touches, never among the
  // other coins crowding the same cells.
  static constexpr int kGrids = LayerMask::kLayerCount + 1;
  static int GridOf(int layer) {
    return layer >= 0 && layer < LayerMask::kLayerCount ? layer : LayerMask::kLayerCount;
  }
  static constexpr uint32_t kNone = 0xffffffffu;
  // A layer that touches no layer: its colliders are there for queries alone.
  static bool Quiet(int layer);

  // A proxy slot: a collider with its own bounds in a grid (Single), a collider whose bounds
  // are its group's (Member), or a group's bounds (Group). Grids hold Single and Group slots.
  enum class Slot : uint8_t { Free, Single, Member, Group };
  struct Proxy {
    Collider* collider = nullptr;  // Single, Member
    ColliderShape shape;  // Single: world shape as last placed; Member: in the parent's space
    int grid = -1;        // Single, Group: the grid that holds its bounds
    Slot slot = Slot::Free;
    uint32_t group = kNone;       // Member, Group: the group's index
    uint32_t nextMember = kNone;  // Member: the next one of its group
  };
  // The query-only colliders on the children of one transform, on one layer (the bubbles of
  // an enemy): one box in the grid, placed from the parent's matrix alone when the parent
  // moves. A member's own shape is worked out only when a ray reaches the box.
  struct Group {
    const Transform* parent = nullptr;  // null while the slot is free
    int layer = 0;
    uint32_t proxy = kNone;         // its grid slot
    uint32_t first = kNone;         // its first member's proxy
    bool queued = false;            // waits in movedGroups_
    bool localDirty = true;         // a member came, went or moved under the parent
    uint32_t nextOfParent = kNone;  // the parent's next group (another layer)
    Vec3 localCenter{0.f};          // the members' bounds in the parent's space: a ball
    float localReach = 0.f;
    Mat4 matrix{1.f};  // the parent's placement when last placed
    Quat rotation{kQuatIdentity};
    // The members' ball in the world as last placed: a ray that passes it by (a large box
    // every ray visits, a box whose cells the ray only grazes) works out no member's shape.
    Vec3 worldCenter{0.f};
    float worldReach = std::numeric_limits<float>::infinity();  // unplaced: every ray
  };

  // The transform of `object` or one above it changed: its colliders' bounds are stale.
  static void CollidersMoved(Transform& t);
  // The transform's own values changed: groups of its colliders measure them again.
  static void CollidersShifted(Transform& t);
  // Its object's layer or its parent changed: its colliders find their place again.
  static void CollidersRegrouped(Transform& t);
  void QueueMoved(Collider& c);
  void TouchGroup(uint32_t group, bool local);
  // After a change of the layer contacts, every collider goes to the grid or group it now
  // belongs in (a change of layer or parent does that at once).
  void Regroup();
  // Colliders whose layer or the contacts changed join or leave the contact entries; only
  // between steps.
  void Relist();
  void NoteContactsChange();
  bool Fits(const Collider& c) const;
  void Join(Collider& c);
  static void CountUp(Transform* from, int delta);
  // With `countDown`, the counts of its transform's ancestors go down too (transform.h).
  void Leave(Collider& c, bool countDown);
  uint32_t GroupFor(const Collider& c, int layer);
  void PlaceGroup(uint32_t group);
  uint32_t NewProxy();
  void FreeProxy(uint32_t proxy);
  // Moves the proxy's bounds within its grid.
  void PlaceProxy(uint32_t proxy, const ColliderShape& shape);
  void PlaceProxy(uint32_t proxy, const ColliderShape& shape, const Vec3& lo, const Vec3& hi);
  void NoteGrid(int grid);
  void Remove(Collider& c, bool countDown);

  // The contact pass's view of a collider, kept small: the pass walks every entry each
  // step. It changes only when the collider does: a move, its layer, a body, enabling or
  // destroying it (`Stale`). The exact shape waits in its grid item (`Proxy::shape`),
  // read only for pairs whose bounds meet.
  struct Entry {
    Collider* collider;         // null once it left; the slot goes at the next step
    const SceneObject* object;  // its object: colliders on one object never pair
    uint32_t id;                // registration number: entries stay sorted by it
    uint32_t proxy;             // its grid item
    uint32_t touches;           // the layers it pairs with (0: none, skipped)
    int8_t layer;               // its object's layer, -1 outside 0..31
    uint8_t grid;               // the grid that holds its bounds
    bool moving;                // a Rigidbody is on its object
    bool active;                // taking part in the current step
    bool trigger;               // its isTrigger as last refreshed
    Vec3 lo, hi;                // world bounds as last refreshed
  };
  struct Pair {
    uint64_t key;   // (earlier id, later id): sorting by it is registration order
    uint32_t a, b;  // entry indices, a the earlier
    bool trigger;
  };

  void Add(Collider& c);
  void Remove(Collider& c);
  // A Rigidbody on `c`'s object came or went: its entry's `moving` is read again at the
  // next step (by id, so a collider gone by then is simply not found).
  void BodyChanged(const Collider& c);

  // Marks the collider's entry for a refresh at the next step.
  void Stale(Collider& c);
  // Its component is about to be destroyed (World::Destroy): it stops taking part now.
  static void DestroyPending(Component& c);
  // The entry of each grid item from `first` on, after entries moved.
  void MapEntries(size_t first);
  Entry MakeEntry(Collider& c) const;
  // Its layer and the layers it pairs with (read at registration and at a relist).
  static void SetLayerOf(Entry& e, int layer);
  void Compact();
  void RefreshBodies();
  // Refreshes the stale entries: bounds, shape and grid place of those that moved.
  void RefreshShapes();
  // Candidate pairs from the grid cells of each collider that reports (a trigger or
  // moving: two still solids never pair), then the exact tests. The cost follows the
  // reporting colliders and their neighbours, not the square of a crowded axis.
  void FindPairs();
  static bool Reports(const Entry& e) { return e.trigger || e.moving; }
  void TryPair(uint32_t x, uint32_t y);
  void Dispatch(const Pair& p);
  void Notify(uint32_t self, uint32_t other, bool trigger);

  std::vector<Entry> entries_;        // the colliders of layers that touch some layer
  std::vector<uint32_t> proxyEntry_;  // by grid item: its entry, or kNone
  std::vector<uint32_t> stale_;       // proxies of entries to refresh
  std::vector<uint32_t> refreshing_;  // the stale list being worked through
  std::vector<Pair> current_;         // overlapping now, sorted by key
  std::vector<uint64_t> previous_;    // keys overlapping at the previous step, sorted
  std::vector<Pair> began_;
  ColliderGrid grids_[kGrids];
  uint64_t liveGrids_ = 0;      // bit g: grid g holds a collider
  std::vector<Proxy> proxies_;  // by proxy number (the grids' item index)
  std::vector<uint32_t> freeProxies_;
  std::vector<Group> groups_;
  std::vector<uint32_t> freeGroups_;
  std::vector<uint32_t> moved_[kGrids];  // by grid: Single slots whose colliders moved
  uint64_t movedGrids_ = 0;              // bit g: moved_[g] is not empty
  std::vector<uint32_t> movedGroups_;    // groups to place again
  std::vector<uint32_t> regroup_;        // slots of colliders to regroup
  std::vector<uint32_t> relist_;         // slots of colliders to relist
  uint32_t contactsSeen_ = 0;            // the layer contacts' version last applied
  uint32_t nextId_ = 1;
  size_t count_ = 0;
  size_t holes_ = 0;                   // entries of colliders that left, until the list closes up
  std::vector<uint32_t> bodyChanged_;  // collider ids
};

}  // namespace eng
