// Particle systems: emission counts over cycles, ages and removal, motion, Play/Stop/Clear,
// template copies that play on awake, emission shapes, seeded repeats, and a steady state
// that leaves the heap alone.
#include "engine/particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "engine/random.h"
#include "engine/world.h"

namespace eng {
namespace {

constexpr float kDt = 0.25f;  // exact in binary, so ages add up exactly

// Compares the distance between the two points, not each component; the slack takes up the
// rounding left by rotations built from Euler angles.
bool Near(Vec3 a, Vec3 b, float eps = 1e-4f) {
  return glm::length(a - b) <= eps;
}

// Tests drive the systems in two ways: Updates() goes through the updater and reaches the systems
// it counts, while ps.Simulate() advances one system alone.
class ParticlesTest : public testing::Test {
 public:
  void SetUp() override {
    // The generator is shared state, so it is seeded for each test; sampled directions then do not
    // depend on which tests ran before.
    Random::InitState(7);
    world_ = std::make_unique<World>();
    scene_ = &world_->CreateScene("Main");
    world_->ActivateScene(*scene_);
    updater_ = std::make_unique<ParticleSystems>();
  }
  void TearDown() override {
    // Taken down in the reverse of the SetUp order, so the updater does not outlive the world
    // whose systems it counts.
    updater_.reset();
    world_.reset();
  }

  // A one-shot system that does not play on its own, set up by `configure` before it is
  // added (so that its storage is sized from the designer values).
  ParticleSystem& Make(const std::function<void(ParticleSystem&)>& configure,
                       Vec3 position = Vec3(0.f)) {
    auto owned = std::make_unique<ParticleSystem>();
    // Turned off before AddComponent, because a system with playOnAwake set starts as soon as it
    // awakes in a live scene. It comes before `configure`, which may still override it.
    owned->playOnAwake = false;
    configure(*owned);
    SceneObject& o = world_->CreateObject("Effect");
    o.transform().SetPosition(position);
    // The object takes ownership here. The cast is sound because the component was built as a
    // ParticleSystem a few lines above.
    return static_cast<ParticleSystem&>(o.AddComponent(std::move(owned)));
  }
  void Updates(int n) {
    for (int i = 0; i < n; ++i) updater_->Update(kDt);
  }

  std::unique_ptr<World> world_;
  Scene* scene_ = nullptr;
  std::unique_ptr<ParticleSystems> updater_;
};

TEST_F(ParticlesTest, EmissionCountsFollowBurstsRatesCyclesAndTheCap) {
  struct Case {
    const char* name;
    int burst;
    float rate;
    float duration;
    bool looping;
    int maxParticles;
    int updates;
    // The count after the last update. A rate of 10 yields 2.5 per update: one update shows 2, two
    // show 5. Six updates span 1.5 s, but the 1 s cycle ends the emission at 10. With a 0.6 s
    // cycle the third update emits for 0.1 s only, which gives 6. Looping every 0.5 s, five
    // updates reach 1.25 s and see bursts at 0, 0.5 and 1 s: 9.
    int expected;
    // A one-shot system still counts as playing after its cycle while particles live: eight
    // updates are 2 s against a 1 s cycle, yet the burst keeps it true. With no particles it turns
    // false when the cycle ends.
    bool playing;
  };
  // Lifetimes are long (10 s) so that nothing dies; kDt = 0.25 s.
  const Case cases[] = {
      {"a burst comes at the first update", 5, 0, 1, false, 100, 1, 5, true},
      {"one burst per one-shot cycle", 5, 0, 1, false, 100, 8, 5, true},
      {"the cap drops the rest", 10, 0, 1, false, 4, 1, 4, true},
      {"a rate keeps its fractions", 0, 10, 1, false, 100, 1, 2, true},
      {"a rate over two updates", 0, 10, 1, false, 100, 2, 5, true},
      {"a rate stops with the one-shot cycle", 0, 10, 1, false, 100, 6, 10, true},
      {"a rate stops within an update", 0, 10, 0.6f, false, 100, 4, 6, true},
      {"looping bursts at every cycle", 3, 0, 0.5f, true, 100, 5, 9, true},
      {"nothing to emit ends with its cycle", 0, 0, 0.5f, false, 100, 2, 0, false},
  };
  for (const Case& c : cases) {
    ParticleSystem& ps = Make([&](ParticleSystem& p) {
      p.burstCount = c.burst;
      p.rateOverTime = c.rate;
      p.duration = c.duration;
      p.looping = c.looping;
      p.maxParticles = c.maxParticles;
      p.startLifetime = 10.f;
    });
    ps.Play();
    EXPECT_EQ(ps.particleCount(), 0) << c.name << ": emission waits for the update";
    // Simulate steps this system alone, so the systems left over from earlier cases stay as they
    // were.
    for (int i = 0; i < c.updates; ++i) ps.Simulate(kDt);
    EXPECT_EQ(ps.particleCount(), c.expected) << c.name;
    EXPECT_EQ(ps.isPlaying(), c.playing) << c.name;
  }
}

TEST_F(ParticlesTest, ParticlesAgeMoveUnderGravityAndGoAtTheirLifetime) {
  // Forward turned to +x: a straight jet along +x at 4 units/s, gravity pulling at 9.81.
  ParticleSystem& ps = Make(
      [](ParticleSystem& p) {
        p.burstCount = 3;
        // Two updates of ageing, reached exactly, so the particles go on the third update after
        // Play.
        p.startLifetime = 0.5f;
        p.startSpeed = 4.f;
        p.startSize = 0.3f;
        p.startColor = Color{1, 0, 0, 1};
        // With no spread each particle flies exactly forward, so all of them can be held against
        // one expected velocity.
        p.coneAngle = 0.f;
        p.gravityModifier = 1.f;
      },
      Vec3(1, 2, 3));
  // Set after the system was added but before its first emission, which reads the transform as it
  // is at that update.
  ps.transform().SetRotation(EulerToQuat({0, 90, 0}));
  ps.Play();

  Updates(1);
  ASSERT_EQ(ps.particleCount(), 3);
  for (const Particle& p : ps.particles()) {
    // The update that emits a particle neither ages nor moves it, and gravity has not yet touched
    // its velocity.
    EXPECT_EQ(p.age, 0.f);
    EXPECT_TRUE(Near(p.position, {1, 2, 3})) << "born at the emitter";
    EXPECT_TRUE(Near(p.velocity, {4, 0, 0}));
    EXPECT_EQ(p.size, 0.3f);
    EXPECT_EQ(p.color, (Color{1, 0, 0, 1}));
  }

  // World space: moving the emitter leaves the flying particles where they are.
  ps.transform().SetPosition({50, 50, 50});
  Updates(1);
  ASSERT_EQ(ps.particleCount(), 3);
  // Velocity is advanced first and the new value moves the particle: vy becomes -2.4525, so y
  // drops by about 0.613 in this same update. Moving with the old velocity would leave y at 2.
  const float vy = -9.81f * kDt;
  for (const Particle& p : ps.particles()) {
    EXPECT_EQ(p.age, kDt);
    EXPECT_TRUE(Near(p.velocity, {4, vy, 0}));
    EXPECT_TRUE(Near(p.position, Vec3(1, 2, 3) + Vec3(4, vy, 0) * kDt));
  }
  EXPECT_TRUE(ps.isPlaying());

  // Age 0.5 reaches the lifetime: all go, and with the cycle over the system has finished.
  Updates(1);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_TRUE(ps.isPlaying()) << "the one-second cycle still runs";
  // These take the clock from 0.75 s to 1.25 s, past the end of the cycle, and no particle is left
  // to keep the system playing.
  Updates(2);
  EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticlesTest, StopEndsEmissionButNotTheParticlesClearRemovesThemPlayStartsAfresh) {
  ParticleSystem& ps = Make([](ParticleSystem& p) {
    p.looping = true;
    p.burstCount = 2;
    p.rateOverTime = 4.f;  // one per update
    p.startLifetime = 0.75f;
  });
  ps.Play();
  Updates(2);
  ASSERT_EQ(ps.particleCount(), 4);  // burst 2, then one per update

  ps.Stop();
  // Stop ends the playing state at once although four particles are alive, unlike a one-shot cycle
  // that runs out.
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_FALSE(ps.isEmitting());
  Updates(1);
  EXPECT_EQ(ps.particleCount(), 4) << "nothing new, nothing old enough to go";
  // The burst and the first rate particle were born in the same update and now reach 0.75 s
  // together; the particle born one update later is at 0.5 s.
  Updates(1);
  EXPECT_EQ(ps.particleCount(), 1) << "the burst and the first one lived out 0.75 s";
  Updates(1);
  EXPECT_EQ(ps.particleCount(), 0);

  ps.Play();
  // Two from the burst and one from the rate. Had Play resumed the old cycle, there would be no
  // burst here.
  Updates(1);
  EXPECT_EQ(ps.particleCount(), 3) << "a new cycle bursts again";
  ps.Play();  // already playing: no second burst
  Updates(1);
  EXPECT_EQ(ps.particleCount(), 4);
  ps.Clear();
  EXPECT_EQ(ps.particleCount(), 0);
  // Clear removes the particles only; the cycle goes on.
  EXPECT_TRUE(ps.isPlaying());
}

TEST_F(ParticlesTest, ATemplateCopyCarriesItsSettingsAndPlaysOnAwake) {
  Scene& templates = world_->CreateTemplateScene("Templates");
  SceneObject& pop = templates.CreateObject("Pop");
  ParticleSystem& original = pop.AddComponent<ParticleSystem>();
  original.burstCount = 7;
  original.startSpeed = 2.f;
  original.maxParticles = 8;
  original.shape = ParticleSystem::Shape::Sphere;
  // A sphere of no size puts each birth exactly at the emitter, so positions can be compared.
  // Directions remain random, which is why only the speed is checked below.
  original.radius = 0.f;
  SceneObject& quiet = templates.CreateObject("Quiet");
  quiet.AddComponent<ParticleSystem>().playOnAwake = false;
  EXPECT_EQ(updater_->Count(), 0u) << "templates never simulate";

  SceneObject& copy = world_->Instantiate(pop, Vec3(0, 0, -1), kQuatIdentity);
  ParticleSystem* ps = copy.GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  // Playing starts during Instantiate, before the updater has run.
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->burstCount, 7);
  EXPECT_EQ(ps->shape, ParticleSystem::Shape::Sphere);
  EXPECT_FALSE(original.isPlaying());

  ParticleSystem* still = world_->Instantiate(quiet).GetComponent<ParticleSystem>();
  EXPECT_FALSE(still->isPlaying());

  updater_->Update(kDt);
  ASSERT_EQ(ps->particleCount(), 7);
  for (const Particle& p : ps->particles()) {
    EXPECT_TRUE(Near(p.position, {0, 0, -1})) << "from where the copy was placed";
    EXPECT_NEAR(glm::length(p.velocity), 2.f, 1e-4f);
  }

  // A disabled system freezes and leaves the updater; enabling it again plays on.
  copy.SetActive(false);
  // The one still counted is the copy of Quiet: an enabled system is counted even when it is not
  // playing.
  EXPECT_EQ(updater_->Count(), 1u);
  updater_->Update(kDt);
  EXPECT_EQ(ps->particles()[0].age, 0.f);
  copy.SetActive(true);
  updater_->Update(kDt);
  // Exactly one update of age: the time spent inactive is not made up.
  EXPECT_EQ(ps->particles()[0].age, kDt);
}

TEST_F(ParticlesTest, ShapesAimWithinTheirConeOrSphere) {
  struct Case {
    ParticleSystem::Shape shape;
    float coneAngle;
    float radius;
  };
  const Case cases[] = {{ParticleSystem::Shape::Cone, 0, 0},
                        {ParticleSystem::Shape::Cone, 25, 0},
                        {ParticleSystem::Shape::Cone, 90, 0},
                        {ParticleSystem::Shape::Sphere, 0, 0.5f}};
  const Vec3 at(0, 1, 0);
  // With forward along +y, the tilt from the cone's axis can be read from velocity.y alone.
  const Quat turn = EulerToQuat({-90, 0, 0});  // forward turned to +y
  for (const Case& c : cases) {
    ParticleSystem& ps = Make(
        [&](ParticleSystem& p) {
          p.shape = c.shape;
          p.coneAngle = c.coneAngle;
          p.radius = c.radius;
          p.burstCount = 200;
          p.maxParticles = 200;
          // At unit speed the velocity is also the direction, so its y is the cosine of the tilt.
          p.startSpeed = 1.f;
        },
        at);
    ps.transform().SetRotation(turn);
    ps.Play();
    ps.Simulate(kDt);
    ASSERT_EQ(ps.particleCount(), 200);
    float widest = 0.f;
    for (const Particle& p : ps.particles()) {
      ASSERT_NEAR(glm::length(p.velocity), 1.f, 1e-4f);
      if (c.shape == ParticleSystem::Shape::Sphere) {
        const Vec3 offset = p.position - at;
        ASSERT_LE(glm::length(offset), c.radius + 1e-5f);
        ASSERT_GT(glm::dot(offset, p.velocity), -1e-5f) << "flies outwards";
      } else {
        ASSERT_TRUE(Near(p.position, at));
        // Rounding can push y slightly past 1, where acos returns NaN; hence the clamp. Near 1 the
        // smallest float step is already about 0.02 degrees of tilt, which the 0.05 allowance
        // below covers.
        const float tilt = glm::degrees(std::acos(std::clamp(p.velocity.y, -1.f, 1.f)));
        ASSERT_LE(tilt, c.coneAngle + 0.05f);
        widest = std::max(widest, tilt);
      }
    }
    // The spread is used, not just bounded (a 200-sample cone reaches near its rim).
    if (c.shape == ParticleSystem::Shape::Cone) {
      // The angle is measured from the axis to the rim: 25 must reach at least 20 degrees and 90
      // at least 72. A cone of 0 passes trivially.
      EXPECT_GE(widest, c.coneAngle * 0.8f);
    }
  }
}

TEST_F(ParticlesTest, ASeededRunRepeatsExactly) {
  // Each run builds a new system after seeding, so an equal result can come only from the seed and
  // the settings, not from state left in a system.
  auto run = [&](uint32_t seed) {
    Random::InitState(seed);
    ParticleSystem& ps = Make([](ParticleSystem& p) {
      p.burstCount = 20;
      p.rateOverTime = 12.f;
      p.coneAngle = 40.f;
      p.gravityModifier = 0.5f;
    });
    ps.Play();
    for (int i = 0; i < 3; ++i) ps.Simulate(kDt);
    std::vector<Vec3> positions;
    for (const Particle& p : ps.particles()) positions.push_back(p.position);
    return positions;
  };
  const std::vector<Vec3> first = run(99);
  // The burst of 20 plus 3 per update over three updates, with none old enough to go.
  EXPECT_EQ(first.size(), 29u);
  EXPECT_EQ(run(99), first);
  // A different seed must differ; otherwise the equality above would also hold for a system that
  // ignored the generator.
  EXPECT_NE(run(100), first);
}

TEST_F(ParticlesTest, ASteadyStateAllocatesNothing) {
  ParticleSystem& ps = Make([](ParticleSystem& p) {
    p.looping = true;
    p.duration = 0.5f;
    p.burstCount = 10;
    p.rateOverTime = 40.f;
    // Particles live for four updates, which bring 10 each from the rate and two bursts of 10:
    // about 60 alive, just under the cap of 64.
    p.startLifetime = 1.f;
    p.maxParticles = 64;
  });
  ps.Play();
  Updates(8);  // warm-up: the population has reached its level
  ASSERT_GT(ps.particleCount(), 30);
  // Opened only after the warm-up, so the setup and first growth are not counted. The Stop and
  // Play below fall inside it: a restart must not allocate either.
  test::AllocationScope scope;
  Updates(200);
  ps.Stop();
  ps.Play();
  Updates(4);
  EXPECT_EQ(scope.Count(), 0);
}

}  // namespace
}  // namespace eng
