// Compiled on its own by the build's tests: a connection thrown away at once would undo its
// subscription there and then, so dropping the result of Connect must draw a warning.
// DISCARD picks the call that drops it; without DISCARD the file must compile cleanly.
#include "core/event_aggregator.h"
#include "engine/event.h"

namespace {
void OnCoin(eng::Component*, const GameEvents::CoinAddedEvent&) {}
void OnRaise(int) {}
}  // namespace

int main() {
  eng::Event<int> event;
#if defined(DISCARD_EVENT)
  event.Connect(&OnRaise);
#elif defined(DISCARD_HUB)
  EventAggregator::Connect<GameEvents::CoinAddedEvent>(&OnCoin);
#else
  eng::Connection kept = event.Connect(&OnRaise);
  eng::Connection hub = EventAggregator::Connect<GameEvents::CoinAddedEvent>(&OnCoin);
#endif
  return 0;
}
