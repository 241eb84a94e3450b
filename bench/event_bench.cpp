// Event delivery against the direct calls it replaces: a hub post and a multicast raise to 1,
// 10 and 100 subscribers, and the same number of plain member calls; then the per-frame
// machinery: a routine's wait-next-frame resume and a tween's advance.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/event_aggregator.h"
#include "core/game_events.h"
#include "engine/event.h"
#include "engine/prefs.h"
#include "engine/world.h"

namespace {

struct Listener {
  int heard = 0;
  void OnCoin(eng::Component*, const GameEvents::CoinAddedEvent& e) { heard += e.CoinsAdded; }
  void OnValue(int v) { heard += v; }
};

// Not inlined, so the baseline pays for a call as the delegates do.
[[gnu::noinline]] void DirectOnCoin(Listener& l, const GameEvents::CoinAddedEvent& e) {
  l.OnCoin(nullptr, e);
}

void DirectCall(benchmark::State& state) {
  std::vector<Listener> listeners(static_cast<size_t>(state.range(0)));
  const GameEvents::CoinAddedEvent e{1};
  for (auto _ : state) {
    for (Listener& l : listeners) DirectOnCoin(l, e);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(DirectCall)->Name("Direct.Call")->Arg(1)->Arg(10)->Arg(100);

void HubPost(benchmark::State& state) {
  using Callback = EventAggregator::Callback<GameEvents::CoinAddedEvent>;
  // The hub's lists live in the current world, one per run of this benchmark.
  eng::MemoryPreferenceStore prefs;
  eng::World world(eng::Services{.prefs = &prefs});
  std::vector<Listener> listeners(static_cast<size_t>(state.range(0)));
  for (Listener& l : listeners) {
    EventAggregator::Subscribe<GameEvents::CoinAddedEvent>(Callback::Bind<&Listener::OnCoin>(&l));
  }
  const GameEvents::CoinAddedEvent e{1};
  for (auto _ : state) {
    EventAggregator::Post(nullptr, e);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(HubPost)->Name("Hub.Post")->Arg(1)->Arg(10)->Arg(100);

void EventRaise(benchmark::State& state) {
  std::vector<Listener> listeners(static_cast<size_t>(state.range(0)));
  eng::Event<int> event;
  for (Listener& l : listeners)
    event.Subscribe(eng::Delegate<void(int)>::Bind<&Listener::OnValue>(&l));
  for (auto _ : state) {
    event.Raise(1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(EventRaise)->Name("Event.Raise")->Arg(1)->Arg(10)->Arg(100);

// Owns routines that wait a frame at a time, forever.
class Waiter : public eng::Component {
  BR_COMPONENT(Waiter)

 public:
  int steps = 0;
  eng::Routine Loop() {
    for (;;) {
      ++steps;
      co_await eng::NextFrame{};
    }
  }
};

// Per resume: the routine pass over 1,000 routines that each wait a frame, divided out.
void RoutineResume(benchmark::State& state) {
  constexpr int kRoutines = 1000;
  eng::MemoryPreferenceStore prefs;
  auto world = std::make_unique<eng::World>(eng::Services{.prefs = &prefs});
  eng::SceneObject& o = world->CreateObject("Waiters");
  Waiter& w = o.AddComponent<Waiter>();
  for (int i = 0; i < kRoutines; ++i) w.StartRoutine(w.Loop());
  world->Frame(1.f / 60.f);
  for (auto _ : state) world->Routines().ResumeFrame();
  state.counters["batch"] = kRoutines;  // the table shows the time per resume
}
BENCHMARK(RoutineResume)->Name("Routine.Resume");

// Per advance: 1,000 running transform tweens advanced by one frame.
void TweenAdvance(benchmark::State& state) {
  constexpr int kTweens = 1000;
  eng::MemoryPreferenceStore prefs;
  auto world = std::make_unique<eng::World>(eng::Services{.prefs = &prefs});
  std::vector<eng::SceneObject*> objects;
  for (int i = 0; i < kTweens; ++i) objects.push_back(&world->CreateObject("Tweened"));
  eng::TweenSystem& tweens = world->tweens();
  for (eng::SceneObject* o : objects) {
    tweens.Move(o->transform(), {1.f, 2.f, 3.f}, 1.f, eng::Space::World, {.loops = -1});
  }
  for (auto _ : state) tweens.Advance(1.f / 60.f);
  state.counters["batch"] = kTweens;  // the table shows the time per tween
}
BENCHMARK(TweenAdvance)->Name("Tween.Advance");

}  // namespace
