// Every coin in flight, as one packed system: a battle keeps hundreds of coins on their way
// to the counter, and as scene objects each cost an object, a per-frame hook, a trigger
// collider that moved every step and a spin tween. Here a coin is a row of contiguous
// arrays (world position, rotation and scale in an engine instance batch that the renderer
// draws with one instanced draw, instance_batch.h; local scale, parent, spin and an id
// beside them), advanced in one loop. A coin that goes leaves a hole in the rows (a zero
// scale, skipped) until the holes are a quarter of them, so that the many arrivals of a
// frame do not move every row behind them.
//
// A coin flies exactly as a CoinMove does (coin_move.h): every frame, from the frame it is
// launched in (before the per-frame hooks: a pop in a physics step flies in that frame, a
// death effect's ring from the next), its position and local scale move towards the
// counter's point and towards _finishCoinScale by clamp01(frame time x _moveSpeed); closer
// than _distance, it is counted: CoinAddedEvent (one coin) and it is gone. Without a counter
// or a main camera coins wait where they are, with one warning. It spins as its template's
// ObjectRotateControl turned it (relative turn about the world axes, looped or once, eased),
// in the frame's tween step: one endless tween of the system turns every coin, so a coin
// turns in the same frames as its own spin tween would have.
// Each physics step, a coin whose sphere (its template's trigger SphereCollider) overlaps an
// active collider tagged _targetTag on a layer the coin's layer touches is removed
// uncounted, as the trigger's contact did; with no active object carrying that tag anywhere
// the test costs nothing.
//
// A ring coin keeps its death effect as parent: its local scale is relative to the parent's
// world scale (drawn as parent scale x local scale), it waits unseen while the parent is
// inactive, and it is gone, uncounted, when the parent is destroyed. Its position is a world
// position all the same.
//
// The sender of CoinAddedEvent is the system's courier: one CoinMove on an inactive object
// (it never flies itself) that holds, during the post, the arriving coin's designer values,
// target point, world position, rotation and local scale, and has the arriving coin's
// parent (a ring coin's death effect; none for a pop coin) as its own. Handlers read it
// inside the post; afterwards it is back at the root of its scene.
//
// Only coins whose object is a plain coin are packed: an active object without children
// holding CoinMove and nothing but a MeshFilter without an object-owned mesh, an enabled
// MeshRenderer, a trigger SphereCollider and an ObjectRotateControl. Any other coin (a
// designer's coin with a sparkle child, say) stays a scene object and flies itself.
//
// The system is a component on an object of its own ("Coins in flight", inactive courier
// beside it), made in the active scene on first use; it survives scene loads. Steady frames
// allocate nothing once its arrays have grown to the peak (Reserve sizes them ahead).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/coin_move.h"
#include "engine/collider.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/instance_batch.h"
#include "engine/math.h"
#include "engine/tracked.h"
#include "engine/tween.h"

namespace eng {
class World;
}

class CoinFlights : public eng::Component {
  BR_COMPONENT(CoinFlights)

 public:
  // One packed coin; generation 0 names none (a coin that went out as a scene object).
  struct Handle {
    uint32_t slot = 0;
    uint32_t generation = 0;
  };
  // One coin as a reader sees it.
  struct CoinState {
    eng::Vec3 position{0.f};  // world
    eng::Quat rotation{1.f, 0.f, 0.f, 0.f};
    eng::Vec3 localScale{1.f};
    eng::Vec3 scale{1.f};                    // world: the parent's scale x local scale
    const eng::Transform* parent = nullptr;  // a ring coin's death effect
  };

  // What coins of one template share, and the rows of one such kind (coin_flights.cpp).
  struct Kind;
  struct Flock;

  CoinFlights();
  ~CoinFlights() override;

  // The world's flight system, made on first use.
  static CoinFlights& Of(eng::World& world);
  // The world's flight system if it has one.
  static CoinFlights* Find(const eng::World& world);

  // Whether coins of `coin` (a template root or a live object) fly packed.
  static bool Packable(const eng::SceneObject& coin);

  // A coin of `coin` placed as World::Instantiate(coin, position, rotation) and, with a
  // parent, made its child keeping its world placement: packed when it can be, otherwise
  // an object copy that flies itself (the handle names none then).
  static Handle Spawn(eng::World& world, const eng::SceneObject& coin, eng::Vec3 position,
                      eng::Quat rotation, eng::Transform* parent = nullptr);

  // Takes over the flight of a live coin before its first step: its placement, parent and
  // designer values go into the arrays and its object is destroyed. False (nothing done)
  // when the coin's object is not a plain coin.
  bool TakeOver(CoinMove& coin);

  // Room for `count` more coins of `coin`'s kind in flight without growing.
  void Reserve(const eng::SceneObject& coin, size_t count);

  bool Flying(Handle coin) const;
  // Coins in flight, and those among them whose parent is `parent`.
  size_t InFlight() const;
  size_t CountUnder(const eng::Transform& parent) const;
  // False when the handle names no coin in flight.
  bool Read(Handle coin, CoinState& out) const;
  // Every coin in flight, kind by kind, in launch order within a kind (replaces `out`).
  void States(std::vector<CoinState>& out) const;
  // The courier that senders of CoinAddedEvent are (null until the first arrival).
  const CoinMove* courier() const { return courier_.get(); }

 protected:
  void OnCreate() override;
  void OnPhysicsStep() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  struct Arrival {
    const Kind* kind;
    eng::Vec3 position;
    eng::Quat rotation;
    eng::Vec3 localScale;
    eng::TransformRef parent;
  };

  Flock& FlockFor(const eng::SceneObject& coin);
  Handle Launch(Flock& flock, eng::Vec3 position, eng::Quat rotation, eng::Vec3 localScale,
                eng::Transform* parent);
  // Frees coin i's id and leaves a hole in its row, drawn as nothing.
  void Drop(Flock& flock, size_t i);
  // Closes up the holes, keeping the coins' order; the second only once they are many.
  void Compact(Flock& flock);
  void CompactIfSparse(Flock& flock);
  void Post(const Arrival& arrival);
  void StartSpin();
  float SpinValue() const { return 0.f; }
  void SpinStep(float);
  static void StateOf(const Flock& flock, size_t i, CoinState& out);

  static constexpr uint32_t kHole = 0xffffffffu;  // a row whose coin went
  struct Slot {
    uint32_t generation = 1;
    uint32_t flock = 0;
    uint32_t index = 0;
    bool used = false;
  };
  std::vector<std::unique_ptr<Flock>> flocks_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Arrival> arrivals_;
  std::vector<eng::Collider*> hits_;
  eng::Ref<CoinMove> courier_;
  eng::TweenHandle spinTween_;
  bool warned_ = false;
};
