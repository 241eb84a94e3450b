#include "core/event_aggregator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../alloc_counter.h"
#include "../game/fixture.h"
#include "core/game_events.h"

namespace {

using GameEvents::AllEnemiesOnCurrentBattleStageDead;
using GameEvents::CoinAddedEvent;
using GameEvents::EnemyPopItDeathEvent;
using GameEvents::PimpleTouchedEvent;
using Journal = std::vector<std::string>;

// A record that derives from a game record: the hub must not deliver it by base type.
struct BonusCoinAddedEvent : CoinAddedEvent {};

// Stands in for the enemies, the stage and the rig: records each delivery as
// "receiver<sender", and reacts the way the battle chain does.
class Listener : public eng::Component {
  BR_COMPONENT(Listener)

 public:
  Journal* journal = nullptr;
  bool diesWhenTouched = false;      // posts EnemyPopItDeathEvent from its touch handler
  bool clearsStage = false;          // posts AllEnemiesOnCurrentBattleStageDead on a death
  Listener* unsubscribes = nullptr;  // takes this listener off the touch list when touched
  Listener* subscribes = nullptr;    // puts this listener on the touch list when touched

  static EventAggregator::Callback<PimpleTouchedEvent> Touched(Listener* l) {
    return EventAggregator::Callback<PimpleTouchedEvent>::Bind<&Listener::OnTouched>(l);
  }
  static EventAggregator::Callback<EnemyPopItDeathEvent> Died(Listener* l) {
    return EventAggregator::Callback<EnemyPopItDeathEvent>::Bind<&Listener::OnDeath>(l);
  }
  static EventAggregator::Callback<AllEnemiesOnCurrentBattleStageDead> Cleared(Listener* l) {
    return EventAggregator::Callback<AllEnemiesOnCurrentBattleStageDead>::Bind<
        &Listener::OnCleared>(l);
  }
  static EventAggregator::Callback<CoinAddedEvent> Coin(Listener* l) {
    return EventAggregator::Callback<CoinAddedEvent>::Bind<&Listener::OnCoin>(l);
  }

 private:
  void Note(const char* what, const eng::Component* sender) {
    journal->push_back(name() + ":" + what + "<" + (sender ? sender->name() : "null"));
  }
  void OnTouched(eng::Component* sender, const PimpleTouchedEvent&) {
    Note("touched", sender);
    if (unsubscribes) EventAggregator::UnSubscribe<PimpleTouchedEvent>(Touched(unsubscribes));
    if (subscribes) EventAggregator::Subscribe<PimpleTouchedEvent>(Touched(subscribes));
    if (diesWhenTouched) EventAggregator::Post(this, EnemyPopItDeathEvent{});
    if (diesWhenTouched) Note("touch-done", sender);
  }
  void OnDeath(eng::Component* sender, const EnemyPopItDeathEvent&) {
    Note("death", sender);
    if (clearsStage)
      EventAggregator::Post(this, AllEnemiesOnCurrentBattleStageDead{nullptr, 0.5f, 1.f});
    if (clearsStage) Note("death-done", sender);
  }
  void OnCleared(eng::Component* sender, const AllEnemiesOnCurrentBattleStageDead& e) {
    Note(e.RotationDuration == 0.5f && e.WaitTimeBeforeMove == 1.f ? "cleared" : "cleared-bad",
         sender);
  }
  void OnCoin(eng::Component* sender, const CoinAddedEvent& e) {
    Note(("coin" + std::to_string(e.CoinsAdded)).c_str(), sender);
  }
};

class EventHub : public spine_test::SpineTest {
 protected:
  Listener& Add(const char* name) {
    Listener& l = LiveObject(name).AddComponent<Listener>();
    l.journal = &journal;
    return l;
  }

  Journal journal;
};

TEST_F(EventHub, PostReachesOnlySubscribersOfExactlyThatRecordType) {
  Listener& counter = Add("Counter");
  Listener& coin = Add("Coin");
  EventAggregator::Post(&coin, PimpleTouchedEvent{});  // nobody listens: nothing happens
  EventAggregator::Subscribe<CoinAddedEvent>(Listener::Coin(&counter));

  EventAggregator::Post<BonusCoinAddedEvent>(&coin, BonusCoinAddedEvent{});
  EXPECT_TRUE(journal.empty());

  EventAggregator::Post(&coin, CoinAddedEvent{1});
  EXPECT_EQ(journal, (Journal{"Counter:coin1<Coin"}));
}

TEST_F(EventHub, SubscribersAreCalledInOrderAndEachSeesTheSender) {
  Listener& a = Add("EnemyA");
  Listener& b = Add("EnemyB");
  Listener& c = Add("EnemyC");
  Listener& pimple = Add("PimpleOfB");
  EventAggregator::Subscribe<PimpleTouchedEvent>(Listener::Touched(&b));
  EventAggregator::Subscribe<PimpleTouchedEvent>(Listener::Touched(&a));
  EventAggregator::Subscribe<PimpleTouchedEvent>(Listener::Touched(&c));

  EventAggregator::Post(&pimple, PimpleTouchedEvent{});
  EXPECT_EQ(journal, (Journal{"EnemyB:touched<PimpleOfB", "EnemyA:touched<PimpleOfB",
                              "EnemyC:touched<PimpleOfB"}));
}

// Changes made by a callback apply from the next post on: the running post keeps the list
// it started with.
TEST_F(EventHub, SubscriptionChangesDuringAPostApplyFromTheNextPost) {
  Listener& first = Add("First");
  Listener& removed = Add("Removed");
  Listener& added = Add("Added");
  first.unsubscribes = &removed;
  first.subscribes = &added;
  EventAggregator::Subscribe<PimpleTouchedEvent>(Listener::Touched(&first));
  EventAggregator::Subscribe<PimpleTouchedEvent>(Listener::Touched(&removed));

  EventAggregator::Post<PimpleTouchedEvent>(nullptr, {});
  EXPECT_EQ(journal, (Journal{"First:touched<null", "Removed:touched<null"}));

  journal.clear();
  first.subscribes = nullptr;
  EventAggregator::Post<PimpleTouchedEvent>(nullptr, {});
  EXPECT_EQ(journal, (Journal{"First:touched<null", "Added:touched<null"}));
}

TEST_F(EventHub, TheSameHandlerTwiceIsCalledTwiceAndOneUnsubscribeRemovesOne) {
  Listener& enemy = Add("Enemy");
  Listener& other = Add("Other");
  EventAggregator::Subscribe<PimpleTouchedEvent>(Listener::Touched(&enemy));
  EventAggregator::Subscribe<PimpleTouchedEvent>(Listener::Touched(&enemy));
  EventAggregator::UnSubscribe<PimpleTouchedEvent>(Listener::Touched(&other));  // no match

  EventAggregator::Post<PimpleTouchedEvent>(nullptr, {});
  EXPECT_EQ(journal.size(), 2u);

  journal.clear();
  EventAggregator::UnSubscribe<PimpleTouchedEvent>(Listener::Touched(&enemy));  // a fresh one
  EventAggregator::Post<PimpleTouchedEvent>(nullptr, {});
  EXPECT_EQ(journal, (Journal{"Enemy:touched<null"}));

  journal.clear();
  EventAggregator::UnSubscribe<PimpleTouchedEvent>(Listener::Touched(&enemy));
  EventAggregator::Post<PimpleTouchedEvent>(nullptr, {});
  EXPECT_TRUE(journal.empty());
}

// The battle chain: touch -> enemy death -> stage cleared, all inside the one touch post.
TEST_F(EventHub, ANestedPostIsDeliveredCompletelyBeforeTheOuterPostGoesOn) {
  Listener& dying = Add("Enemy1");
  Listener& survivor = Add("Enemy2");
  Listener& stage = Add("Stage");
  Listener& rig = Add("Rig");
  Listener& pimple = Add("Pimple");
  dying.diesWhenTouched = true;
  stage.clearsStage = true;
  EventAggregator::Subscribe<PimpleTouchedEvent>(Listener::Touched(&dying));
  EventAggregator::Subscribe<PimpleTouchedEvent>(Listener::Touched(&survivor));
  EventAggregator::Subscribe<EnemyPopItDeathEvent>(Listener::Died(&stage));
  EventAggregator::Subscribe<AllEnemiesOnCurrentBattleStageDead>(Listener::Cleared(&rig));

  EventAggregator::Post(&pimple, PimpleTouchedEvent{});
  EXPECT_EQ(journal, (Journal{"Enemy1:touched<Pimple", "Stage:death<Enemy1", "Rig:cleared<Stage",
                              "Stage:death-done<Enemy1", "Enemy1:touch-done<Pimple",
                              "Enemy2:touched<Pimple"}));
}

// A touch is posted in every physics step it hits: delivery must stay off the heap.
TEST(EventHubAllocation, APostAllocatesNothing) {
  eng::World world;
  static int calls = 0;
  calls = 0;
  struct Counter {
    static void OnCoin(eng::Component*, const CoinAddedEvent& e) { calls += e.CoinsAdded; }
  };
  for (int i = 0; i < 3; ++i) EventAggregator::Subscribe<CoinAddedEvent>(&Counter::OnCoin);
  EventAggregator::Post<CoinAddedEvent>(nullptr, {1});  // warm-up

  test::AllocationScope scope;
  EventAggregator::Post<CoinAddedEvent>(nullptr, {1});
  EXPECT_EQ(scope.Count(), 0);
  EXPECT_EQ(calls, 6);
}

// Listens through connections it keeps as members, to the hub and to an engine event of
// another object, and never unsubscribes by hand.
class ConnectedListener : public eng::Component {
  BR_COMPONENT(ConnectedListener)

 public:
  int touches = 0;
  int raises = 0;
  void Listen(eng::Event<int>& event) {
    touch_ = EventAggregator::Connect<PimpleTouchedEvent>(
        EventAggregator::Callback<PimpleTouchedEvent>::Bind<&ConnectedListener::OnTouched>(this));
    raise_ = event.Connect(eng::Delegate<void(int)>::Bind<&ConnectedListener::OnRaise>(this));
  }

 private:
  void OnTouched(eng::Component*, const PimpleTouchedEvent&) { ++touches; }
  void OnRaise(int) { ++raises; }
  eng::Connection touch_;
  eng::Connection raise_;
};

TEST_F(EventHub, AComponentDestroyedWhileConnectedGetsNoFurtherEvents) {
  eng::Event<int> event;
  ConnectedListener& gone = LiveObject("Gone").AddComponent<ConnectedListener>();
  ConnectedListener& stays = LiveObject("Stays").AddComponent<ConnectedListener>();
  gone.Listen(event);
  stays.Listen(event);
  EventAggregator::Post<PimpleTouchedEvent>(nullptr, {});
  event.Raise(1);
  ASSERT_EQ(gone.touches + gone.raises, 2);

  world->Destroy(gone.sceneObject());
  RunFrames(1);
  // Under the address sanitizer a call into the freed component would fail the test.
  EventAggregator::Post<PimpleTouchedEvent>(nullptr, {});
  event.Raise(2);
  EXPECT_EQ(stays.touches, 2);
  EXPECT_EQ(stays.raises, 2);
  EXPECT_EQ(EventAggregator::SubscriberCount<PimpleTouchedEvent>(), 1u);
  EXPECT_EQ(event.SubscriberCount(), 1u);
}

// Unsubscribes in OnDestroy, the way the game's components do, and notes what it saw.
class LeavesOnDestroy : public eng::Component {
  BR_COMPONENT(LeavesOnDestroy)

 public:
  static inline int countBefore = -1;
  static inline int countAfter = -1;
  static inline bool hadWorld = false;

 protected:
  void OnCreate() override { EventAggregator::Subscribe<CoinAddedEvent>(Handler(this)); }
  void OnDestroy() override {
    hadWorld = eng::World::Current() != nullptr;
    countBefore = static_cast<int>(EventAggregator::SubscriberCount<CoinAddedEvent>());
    EventAggregator::UnSubscribe<CoinAddedEvent>(Handler(this));
    countAfter = static_cast<int>(EventAggregator::SubscriberCount<CoinAddedEvent>());
  }

 private:
  static EventAggregator::Callback<CoinAddedEvent> Handler(LeavesOnDestroy* self) {
    return EventAggregator::Callback<CoinAddedEvent>::Bind<&LeavesOnDestroy::OnCoin>(self);
  }
  void OnCoin(eng::Component*, const CoinAddedEvent&) {}
};

// The lists belong to the world: a world being torn down is still current for the
// OnDestroy hooks it runs, and the next world starts with empty lists.
TEST_F(EventHub, AWorldTornDownStillServesUnsubscribesAndTheNextStartsEmpty) {
  LeavesOnDestroy::countBefore = LeavesOnDestroy::countAfter = -1;
  LiveObject("Counter").AddComponent<LeavesOnDestroy>();
  Listener& touched = Add("Touched");
  EventAggregator::Subscribe<PimpleTouchedEvent>(Listener::Touched(&touched));  // never left
  ASSERT_EQ(EventAggregator::SubscriberCount<CoinAddedEvent>(), 1u);

  StartWorld();
  EXPECT_TRUE(LeavesOnDestroy::hadWorld);
  EXPECT_EQ(LeavesOnDestroy::countBefore, 1);
  EXPECT_EQ(LeavesOnDestroy::countAfter, 0);
  EXPECT_EQ(EventAggregator::SubscriberCount<PimpleTouchedEvent>(), 0u);
  EventAggregator::Post<PimpleTouchedEvent>(nullptr, {});  // the old listener is gone
  EXPECT_TRUE(journal.empty());
}

// Without a world there are no lists: nothing is kept, delivered or removed.
TEST(EventHubWithoutWorld, EveryCallDoesNothing) {
  ASSERT_EQ(eng::World::Current(), nullptr);
  static int calls = 0;
  calls = 0;
  struct Counter {
    static void OnCoin(eng::Component*, const CoinAddedEvent&) { ++calls; }
  };
  EventAggregator::Subscribe<CoinAddedEvent>(&Counter::OnCoin);
  eng::Connection connection = EventAggregator::Connect<CoinAddedEvent>(&Counter::OnCoin);
  EXPECT_FALSE(connection.linked());
  EventAggregator::Post<CoinAddedEvent>(nullptr, {1});
  EventAggregator::UnSubscribe<CoinAddedEvent>(&Counter::OnCoin);
  EXPECT_EQ(EventAggregator::SubscriberCount<CoinAddedEvent>(), 0u);
  EXPECT_EQ(calls, 0);

  // Nor does it show up in a world made later; a connection kept past its world is left
  // empty when the world goes.
  {
    eng::World world;
    EventAggregator::Post<CoinAddedEvent>(nullptr, {1});
    EXPECT_EQ(calls, 0);
    connection = EventAggregator::Connect<CoinAddedEvent>(&Counter::OnCoin);
    EXPECT_TRUE(connection.linked());
  }
  EXPECT_FALSE(connection.linked());
}

}  // namespace
