// The touch pick: a ray cast with the pimple layer mask against 500, 1,500 and 6,000 pimple
// colliders laid out as enemies carry them (30 bubbles on a body), with the bodies' own
// colliders on another layer.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/collider.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/world.h"

namespace {

constexpr int kPimpleLayer = 8;
constexpr int kPerBody = 30;

void PickRaycast(benchmark::State& state) {
  eng::MemoryPreferenceStore prefs;
  auto world = std::make_unique<eng::World>(eng::Services{.prefs = &prefs});
  eng::Scene& scene = world->CreateScene("Bench");
  world->ActivateScene(scene);
  eng::Random::InitState(7);
  const int pimples = static_cast<int>(state.range(0));
  std::vector<eng::Vec3> bodies;
  for (int b = 0; b * kPerBody < pimples; ++b) {
    eng::SceneObject& body = scene.CreateObject("Body");
    const eng::Vec3 at{eng::Random::Range(-20.f, 20.f), 0.f, eng::Random::Range(10.f, 200.f)};
    body.transform().SetPosition(at);
    body.transform().SetEulerAngles({0.f, eng::Random::Range(0.f, 360.f), 0.f});
    body.AddComponent<eng::SphereCollider>().radius = 1.1f;
    bodies.push_back(at + eng::Vec3{0.f, 1.2f, 0.f});
    for (int i = 0; i < kPerBody && b * kPerBody + i < pimples; ++i) {
      eng::SceneObject& p = scene.CreateObject("Pimple", &body);
      p.SetLayer(kPimpleLayer);
      p.transform().SetLocalPosition({-0.9f + 0.45f * static_cast<float>(i % 5),
                                      0.3f + 0.45f * static_cast<float>((i / 5) % 5),
                                      i < 25 ? 0.3f : -0.3f});
      auto& c = p.AddComponent<eng::SphereCollider>();
      c.radius = 0.2f;
      c.isTrigger = true;
    }
  }
  world->Frame(1.f / 60.f);  // first-frame hooks and one contact pass
  // Rays from a camera above the start of the road at the bodies, and some into the sky.
  std::vector<eng::Ray> rays;
  const eng::Vec3 eye{0.f, 2.f, 0.f};
  for (int i = 0; i < 64; ++i) {
    const eng::Vec3 target = (i % 4 == 3) ? eng::Vec3{eng::Random::Range(-50.f, 50.f), 40.f, 100.f}
                                          : bodies[static_cast<size_t>(i) % bodies.size()];
    rays.emplace_back(eye, target - eye);
  }
  eng::Physics& physics = world->physics();
  const uint32_t mask = 1u << kPimpleLayer;
  size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    eng::RaycastHit hit;
    physics.SyncQueries(mask);
    hits += physics.Raycast(rays[i++ % rays.size()], hit, 300.f, mask) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit%"] = 100.0 * hits / static_cast<double>(state.iterations());
}
BENCHMARK(PickRaycast)
    ->Name("Pick.Raycast")
    ->Arg(500)
    ->Arg(1500)
    ->Arg(6000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
