/*
 * Simulates particles in a fixed block of storage per system and steps all enabled systems
 * together. A ParticleSystem joins the current ParticleSystems when enabled; Update then calls
 * Simulate, which ages and moves the living, emits new ones and advances the cycle. The first
 * count_ entries of particles_ are alive, and the vector's size is the capacity. Updaters form a
 * chain through previous_ with the newest at its head, and a system that leaves during an update
 * leaves a null slot until the pass ends.
 */
#include "engine/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"

namespace eng {
namespace {

constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.28318530718f;
constexpr float kDegToRad = 0.0174532925199f;

ParticleSystems* g_current = nullptr;

}  // namespace

void ParticleSystem::DescribeFields(Fields<ParticleSystem>& f) {
  f.Add<&ParticleSystem::duration>("duration")
      .Add<&ParticleSystem::looping>("looping")
      .Add<&ParticleSystem::playOnAwake>("playOnAwake")
      .Add<&ParticleSystem::maxParticles>("maxParticles",
                                          IntRange{0, 10000})  // storage taken at once
      .Add<&ParticleSystem::burstCount>("burstCount", IntRange{0, 10000})
      .Add<&ParticleSystem::rateOverTime>("rateOverTime")
      .Add<&ParticleSystem::startLifetime>("startLifetime")
      .Add<&ParticleSystem::startSpeed>("startSpeed")
      .Add<&ParticleSystem::startSize>("startSize")
      .Add<&ParticleSystem::startColor>("startColor")
      .Add<&ParticleSystem::gravityModifier>("gravityModifier")
      .Add<&ParticleSystem::shape>("shape")
      .Add<&ParticleSystem::coneAngle>("coneAngle")
      .Add<&ParticleSystem::radius>("radius")
      .Add<&ParticleSystem::material>("material");
}

// ---- Lifecycle --------------------------------------------------------------------------

void ParticleSystem::OnCreate() {
  Reserve();
}

void ParticleSystem::OnEnable() {
  // Remembered so that OnDisable leaves the updater that was joined, even if a newer one has
  // become current since.
  updater_ = ParticleSystems::Current();
  if (updater_) {
    updater_->Add(*this);
  } else {
    static bool warned = false;
    if (!warned) {
      warned = true;
      log::Warning("No particle updater runs: particle systems stand still",
                   {&sceneObject(), this});
    }
  }
  // Does nothing if the system was disabled while playing: OnDisable keeps the state, so it goes
  // on from where it stood.
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  if (updater_) updater_->Remove(*this);
  updater_ = nullptr;
}

void ParticleSystem::Reserve() {
  const size_t cap = static_cast<size_t>(std::max(maxParticles, 0));
  // Only grows. A lower maxParticles set later leaves the capacity as it is, and a negative one
  // counts as 0.
  if (particles_.size() < cap) {
    if (particles_.empty()) BufferShelf<Particle>::TakeAtLeast(particles_, cap);
    particles_.resize(cap);
  }
}

// ---- Control ----------------------------------------------------------------------------

void ParticleSystem::Play() {
  // Ignored while playing. Particles left over from an earlier run stay alive, and the burst comes
  // with the next Simulate, not here.
  if (playing_) return;
  Reserve();
  playing_ = true;
  emitting_ = true;
  burstDone_ = false;
  cycleTime_ = 0.f;
  rateCarry_ = 0.f;
}

void ParticleSystem::Stop() {
  // Ends emission only; living particles go on moving and ageing in Simulate.
  playing_ = false;
  emitting_ = false;
}

void ParticleSystem::Clear() {
  count_ = 0;
}

// ---- Simulation -------------------------------------------------------------------------

void ParticleSystem::Simulate(float dt) {
  // 1. The living, compacted in place so that the survivors keep their order.
  const Vec3 pull(0.f, -kGravity * gravityModifier * dt, 0.f);
  size_t alive = 0;
  // `alive` never passes `i`, so no unread particle is overwritten. If the second of three has
  // expired, the third moves into its slot and count_ becomes 2.
  for (size_t i = 0; i < count_; ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity += pull;
    p.position += p.velocity * dt;
    particles_[alive++] = p;
  }
  // Set before emission, so slots freed in this step can be filled again at once.
  count_ = alive;

  if (emitting_) {
    // 2. Emission. A one-shot cycle emits at its rate only for the share of dt inside it.
    if (!burstDone_) {
      burstDone_ = true;
      Emit(burstCount);
    }
    // With duration 1, cycleTime_ 0.9 and dt 0.25, a one-shot system emits for 0.1 only.
    const float span = looping ? dt : std::clamp(duration - cycleTime_, 0.f, dt);
    if (rateOverTime > 0.f && span > 0.f) {
      // The fraction carries over between steps: at rate 10 and dt 0.016 each step adds 0.16, so
      // the seventh reaches 1.12, emits one and keeps 0.12.
      rateCarry_ += rateOverTime * span;
      const float whole = std::floor(rateCarry_);
      rateCarry_ -= whole;
      // Capped before the cast, because a float too large for int has no defined conversion.
      // Particles that find no room are dropped, not carried over.
      Emit(static_cast<int>(std::min(whole, static_cast<float>(particles_.size()))));
    }
    // 3. The cycle.
    cycleTime_ += dt;
    if (cycleTime_ >= duration) {
      if (looping) {
        // Keeps the overshoot, so 1.1 in a cycle of 1 goes on at 0.1. The next burst fires in the
        // following Simulate.
        cycleTime_ = duration > 0.f ? std::fmod(cycleTime_, duration) : 0.f;
        burstDone_ = false;
      } else {
        cycleTime_ = std::max(duration, 0.f);
        emitting_ = false;
      }
    }
  }
  // A finished one-shot counts as playing until its last particle dies; only then can Play start
  // it again without a Stop.
  if (!emitting_ && count_ == 0) playing_ = false;
}

void ParticleSystem::Emit(int n) {
  if (n <= 0) return;
  const Transform& t = transform();
  const Vec3 origin = t.position();
  const Quat rotation = t.rotation();
  // coneAngle is measured from the axis to the edge: 0 gives a straight beam, 90 a half sphere and
  // 180 all directions.
  const float cosHalf = std::cos(std::clamp(coneAngle, 0.f, 180.f) * kDegToRad);
  for (int k = 0; k < n && count_ < particles_.size(); ++k) {
    Particle& p = particles_[count_++];
    Vec3 direction;
    Vec3 offset(0.f);
    if (shape == Shape::Sphere) {
      // No rotation is needed, as all directions are equally likely. A random value of 0.125
      // starts the particle at half the radius, the ball that holds an eighth of the volume.
      direction = Random::onUnitSphere();
      // The cube root spreads the starts evenly through the ball rather than at its centre.
      offset = direction * (radius * std::cbrt(Random::value()));
    } else {
      // Uniform over the cap of the cone: the cosine of the tilt is uniform.
      const float c = Random::Range(cosHalf, 1.f);
      const float turn = Random::Range(0.f, kTwoPi);
      const float s = std::sqrt(std::max(0.f, 1.f - c * c));
      // A unit vector around +z, since s * s + c * c is 1, so the speed is exactly startSpeed in
      // size.
      direction = rotation * Vec3(s * std::cos(turn), s * std::sin(turn), c);
    }
    p.position = origin + offset;
    p.velocity = direction * startSpeed;
    p.age = 0.f;
    p.lifetime = startLifetime;
    p.size = startSize;
    p.color = startColor;
  }
}

// ---- Updater ----------------------------------------------------------------------------

ParticleSystems::ParticleSystems() : previous_(g_current) {
  g_current = this;
}

ParticleSystems::~ParticleSystems() {
  for (ParticleSystem* s : systems_) {
    // Systems may outlive the updater; without this their OnDisable would call into a destroyed
    // object.
    if (s) s->updater_ = nullptr;
  }
  if (g_current == this) {
    g_current = previous_;
    return;
  }
  // Destroyed out of order: unlink from the chain of newer updaters.
  for (ParticleSystems* u = g_current; u; u = u->previous_) {
    if (u->previous_ == this) {
      u->previous_ = previous_;
      break;
    }
  }
}

ParticleSystems* ParticleSystems::Current() {
  return g_current;
}

void ParticleSystems::Add(ParticleSystem& system) {
  system.updaterIndex_ = systems_.size();
  systems_.push_back(&system);
}

void ParticleSystems::Remove(ParticleSystem& system) {
  const size_t i = system.updaterIndex_;
  // The stored index is trusted only if that slot still holds this system.
  if (i >= systems_.size() || systems_[i] != &system) return;
  // Nulled rather than erased, because Update may be walking the list by index.
  systems_[i] = nullptr;
  dirty_ = true;
  if (!updating_) Compact();
}

void ParticleSystems::Compact() {
  size_t out = 0;
  for (ParticleSystem* s : systems_) {
    if (!s) continue;
    // Slots shift here, so each stored index must follow or Remove would miss its system.
    s->updaterIndex_ = out;
    systems_[out++] = s;
  }
  systems_.resize(out);
  dirty_ = false;
}

void ParticleSystems::Update(float dt) {
  updating_ = true;
  const size_t n = systems_.size();  // systems enabled during the pass wait for the next one
  // Walks by index because a system enabled during the pass may make the vector reallocate, which
  // would break iterators.
  for (size_t i = 0; i < n; ++i) {
    ParticleSystem* s = systems_[i];
    if (s && s->isActiveAndEnabled()) s->Simulate(dt);
  }
  updating_ = false;
  if (dirty_) Compact();
}

size_t ParticleSystems::Count() const {
  return static_cast<size_t>(
      std::count_if(systems_.begin(), systems_.end(), [](ParticleSystem* s) { return s; }));
}

}  // namespace eng
