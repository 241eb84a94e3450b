// The stress scene: the game's heaviest battle, built in code from the shipped main scene
// and the shipped templates, for the frame benchmark and the steady-state allocation test.
//
// At scale 1 it holds 50 pop-it enemies of 30 pimples each (the shipped enemy templates with
// pimples added up to 30: 1,500 pimple colliders), 500 coins in flight to the counter, 200
// running tweens and 100 running routines (each enemy's hop loop and 50 props that step every
// frame), with the rig riding a looping road of 400 units. Scale k multiplies every count and
// the road's length by k: k times the same battle, not the same road k times as crowded.
//
// `Step` is one frame of play: before the world's frame it tops the coins up to their count,
// starts a new tween on every prop whose tween ended, and pops pimples at a steady rate with
// a pick ray cast on the pimple layer from just outside the pimple's side of the body (the
// pick posts the touch as the touch controller does, so deaths, death effects and their coin
// rings follow). With
// `respawnEnemies`, a dead enemy is replaced by a fresh copy in its place.
//
// Enemies face along the road and hop ahead on their own loop; nothing walks them together,
// so the load stays the same for as long as it runs. Its coins fly packed (coin_flights.h),
// and at build it makes room for more of them than its peak; it parks spare copies of the
// pop burst, the death effect and each enemy in the template pool, so many per unit of scale
// that the battle's rising peaks never make a fresh copy in a steady frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/coin_flights.h"
#include "engine/tween.h"
#include "engine/world.h"

class EnemyPopIt;

struct StressOptions {
  int scale = 1;
  int popEveryFrames = 2;  // at scale 1; more scale pops more often
  bool respawnEnemies = true;
};

class StressScene {
 public:
  static constexpr int kEnemies = 50;
  static constexpr int kPimplesPerEnemy = 30;
  static constexpr int kCoins = 500;
  static constexpr int kTweens = 200;
  static constexpr int kSteppingProps = 50;
  // Copies parked in the pool at build, per unit of scale. Pops and death rings put more
  // coins, bursts and death effects in play than the warm-up's peak, and at a high load that
  // peak keeps rising now and then: with spares in the pool no such frame touches the heap.
  static constexpr int kSpareCoins = 100;
  static constexpr int kSpareBursts = 20;
  static constexpr int kSpareDeaths = 4;
  static constexpr int kSpareEnemies = 4;  // of each kind

  StressScene();
  ~StressScene();
  StressScene(const StressScene&) = delete;
  StressScene& operator=(const StressScene&) = delete;

  // Loads the shipped main scene into `world`, waits for its first level and puts the stress
  // level in its place. False (errors logged) when a shipped file is missing.
  bool Build(eng::World& world, const StressOptions& options = {});

  // One frame: the driver's top-ups and picks, then the world's frame of `dt`.
  void Step(float dt);

  int EnemiesAlive() const;
  int CoinsInFlight() const;  // the driver's own coins and those of pops and deaths
  int Pops() const { return pops_; }
  int Deaths() const { return deaths_; }  // pops that were their enemy's last

 private:
  struct EnemySlot {
    eng::Ref<eng::SceneObject> root;
    eng::Vec3 position{0.f};
    int kind = 0;
  };
  struct Prop {
    eng::Ref<eng::SceneObject> object;
    eng::TweenHandle tween;
    eng::Vec3 home{0.f};
  };

  bool MakeEnemyTemplates(eng::World& world);
  void ReserveSpareCopies();
  void SpawnEnemy(EnemySlot& slot);
  void SpawnCoin(CoinFlights::Handle& slot);
  void StartTween(Prop& prop);
  void Pick();

  eng::World* world_ = nullptr;
  StressOptions options_;
  eng::Scene* level_ = nullptr;
  eng::Scene* templates_ = nullptr;
  std::vector<eng::SceneObject*> enemyTemplates_;
  eng::SceneObject* coinTemplate_ = nullptr;
  eng::Transform* stage_ = nullptr;
  std::vector<EnemySlot> enemies_;
  std::vector<CoinFlights::Handle> coins_;  // the driver's own, packed
  std::vector<Prop> props_;
  size_t pickCursor_ = 0;
  size_t aimCursor_ = 0;
  uint64_t frame_ = 0;
  int pops_ = 0;
  int deaths_ = 0;
};
