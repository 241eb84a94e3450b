// Particle effects, simulated on the CPU without a screen: the pop of a bubble, the burst of a
// dying enemy, the flash of a landed attack. The renderer only reads the particles.
//
// A `ParticleSystem` emits from its object's world position and rotation when it plays: a
// burst at the start of each cycle, and a steady rate while the cycle runs. Each particle
// then flies on its own in world space (moving the emitter afterwards does not drag the
// particles along), pulled by gravity × `gravityModifier`, and is removed when its age
// reaches its lifetime.
//
// Simulation belongs to a `ParticleSystems` updater, once per frame with the scaled frame time,
// at frame step 7 after the animation state machines and before rendering. Until the world
// owns one, whoever runs the frames (a frontend, a test) makes one and calls Update. A
// ParticleSystem joins the newest live updater when it is enabled and leaves it when disabled
// (a disabled system freezes, its particles kept). Updaters nest: a test may make its own
// after the world and drive it.
//
// One update, per system, in this order:
//   1. Particles age by dt, move (velocity += gravity × dt, then position += velocity × dt),
//      and those whose age reached their lifetime are removed; the others keep their order.
//   2. While emitting: the burst of the cycle, if it has not been emitted yet, then
//      rateOverTime × dt more (fractions carry over to the next update; a one-shot cycle
//      counts only the share of dt before its end). New particles start at age 0, at the
//      emitter, and move from the next update on.
//   3. The cycle time advances by dt. At `duration` a looping system starts its next cycle
//      (with a burst at the next update); a one-shot system stops emitting, and stops playing
//      once its last particle is gone.
//
// Storage for `maxParticles` is taken when the system is created (and again only if the
// designer raises the cap before a later Play); emission past the cap is dropped. A steady
// state allocates nothing. Emission draws from the game's random stream (random.h) in a fixed
// order, so a seeded run repeats exactly: per particle, the shape's direction draws (cone:
// two; sphere: two for the direction, one for the distance), nothing else.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/assets.h"
#include "engine/buffer_shelf.h"
#include "engine/component.h"
#include "engine/math.h"

namespace eng {

class ParticleSystems;

struct Particle {
  Vec3 position{0.f};  // world space
  Vec3 velocity{0.f};  // world units per second
  float age = 0.f;
  float lifetime = 1.f;
  float size = 1.f;
  Color color{};
};

class ParticleSystem final : public Component {
  BR_COMPONENT(ParticleSystem)
 public:
  // Pooled bursts are rebuilt often: the particle buffer keeps its memory (buffer_shelf.h).
  // Its buffer comes from the shelf when it first plays, sized for its own maxParticles.
  ParticleSystem() = default;
  ~ParticleSystem() override { BufferShelf<Particle>::Give(particles_); }

  enum class Shape { Cone = 0, Sphere = 1 };

  // ---- Designer fields (names as in scene files) -------------------------------------
  float duration = 1.f;         // "duration": seconds of one emission cycle
  bool looping = false;         // "looping": cycles repeat until Stop
  bool playOnAwake = true;      // "playOnAwake": plays whenever the component is enabled
  int maxParticles = 100;       // "maxParticles": the storage, fixed at creation
  int burstCount = 0;           // "burstCount": particles at the start of each cycle
  float rateOverTime = 0.f;     // "rateOverTime": particles per second while a cycle runs
  float startLifetime = 1.f;    // "startLifetime": seconds
  float startSpeed = 5.f;       // "startSpeed": world units per second
  float startSize = 1.f;        // "startSize": world units
  Color startColor{};           // "startColor": [r, g, b, a]
  float gravityModifier = 0.f;  // "gravityModifier": 1 pulls down at 9.81 units/s²
  Shape shape = Shape::Cone;    // "shape": 0 cone, 1 sphere
  // "coneAngle": half-angle in degrees around the emitter's forward (+z); 0 is a straight jet.
  float coneAngle = 25.f;
  // "radius": sphere shapes start anywhere inside it and fly straight outwards.
  float radius = 1.f;
  AssetRef<Material> material;  // "material": for the renderer

  static void DescribeFields(Fields<ParticleSystem>& f);

  // ---- Control ---------------------------------------------------------------------
  // Starts emitting from the beginning of a cycle; a system already playing goes on as it is.
  void Play();
  // Stops emitting; the particles alive live out their lifetime. isPlaying() reads false at once.
  void Stop();
  // Removes every particle now; playing or not stays as it is.
  void Clear();

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return static_cast<int>(count_); }
  // The live particles, for the renderer; valid until the next update, Play or Clear.
  std::span<const Particle> particles() const { return {particles_.data(), count_}; }
  // Seconds into the current cycle.
  float time() const { return cycleTime_; }

  // One simulation step, as the updater makes it (tests may step a system directly).
  void Simulate(float dt);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class ParticleSystems;

  void Reserve();
  void Emit(int n);

  std::vector<Particle> particles_;  // sized to the cap; the first count_ are alive
  size_t count_ = 0;
  float cycleTime_ = 0.f;
  float rateCarry_ = 0.f;
  bool playing_ = false;
  bool emitting_ = false;
  bool burstDone_ = false;
  ParticleSystems* updater_ = nullptr;
  size_t updaterIndex_ = 0;
};

// Advances every enabled ParticleSystem, once per frame with the scaled frame time.
class ParticleSystems {
 public:
  ParticleSystems();
  ~ParticleSystems();
  ParticleSystems(const ParticleSystems&) = delete;
  ParticleSystems& operator=(const ParticleSystems&) = delete;

  // The newest updater still alive, or null.
  static ParticleSystems* Current();

  // Systems in the order they were enabled. Those enabled during the call wait for the next
  // one; those disabled during it are skipped.
  void Update(float dt);
  size_t Count() const;

 private:
  friend class ParticleSystem;
  void Add(ParticleSystem& system);
  void Remove(ParticleSystem& system);
  void Compact();

  std::vector<ParticleSystem*> systems_;  // enable order; null where one left
  ParticleSystems* previous_ = nullptr;
  bool updating_ = false;
  bool dirty_ = false;
};

}  // namespace eng
