// Multicast events (event.h) and delegate identity (delegate.h): delivery order, what a
// raise sees when the list changes under it, which entry an unsubscribe removes, and that a
// raise stays off the heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "alloc_counter.h"
#include "engine/event.h"
#include "probe.h"

namespace eng {
namespace {

using probe::Journal;
using Handler = Delegate<void(int)>;

struct Listener {
  Listener(Journal* j, const char* n) : journal(j), name(n) {}
  Journal* journal;
  const char* name;
  std::function<void()> once;  // runs from inside the next call

  void Hear(int v) {
    journal->push_back(std::string(name) + ":" + std::to_string(v));
    if (once) {
      auto act = std::move(once);
      once = nullptr;
      act();
    }
  }
  void Other(int) {}
};

Handler H(Listener& l) {
  return Handler::Bind<&Listener::Hear>(&l);
}

TEST(Events, SubscribersAreCalledInSubscriptionOrder) {
  Journal j;
  Listener a{&j, "a"}, b{&j, "b"}, c{&j, "c"};
  Event<int> e;
  e.Raise(0);  // nobody listens
  e.Subscribe(H(b));
  e.Subscribe(H(a));
  e.Subscribe(H(c));
  e.Subscribe(Handler{});  // a null delegate is ignored
  EXPECT_EQ(e.SubscriberCount(), 3u);
  e.Raise(7);
  EXPECT_EQ(j, (Journal{"b:7", "a:7", "c:7"}));
}

// A raise delivers to the list as it stood when the raise began; changes made by a
// subscriber show from the next raise on.
TEST(Events, ARaiseDeliversToTheListAsItStoodWhenItBegan) {
  struct Case {
    const char* name;
    void (*change)(Event<int>& e, Listener& a, Listener& c, Listener& d);
    Journal second;
  };
  const Case kCases[] = {
      {"unsubscribes a later one",
       [](Event<int>& e, Listener&, Listener& c, Listener&) { e.Unsubscribe(H(c)); },
       {"a:2", "b:2"}},
      {"unsubscribes an earlier one",
       [](Event<int>& e, Listener& a, Listener&, Listener&) { e.Unsubscribe(H(a)); },
       {"b:2", "c:2"}},
      {"subscribes a new one",
       [](Event<int>& e, Listener&, Listener&, Listener& d) { e.Subscribe(H(d)); },
       {"a:2", "b:2", "c:2", "d:2"}},
      {"clears the list", [](Event<int>& e, Listener&, Listener&, Listener&) { e.Clear(); }, {}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Journal j;
    Listener a{&j, "a"}, b{&j, "b"}, c{&j, "c"}, d{&j, "d"};
    Event<int> e;
    e.Subscribe(H(a));
    e.Subscribe(H(b));
    e.Subscribe(H(c));
    b.once = [&] { k.change(e, a, c, d); };
    e.Raise(1);
    EXPECT_EQ(j, (Journal{"a:1", "b:1", "c:1"}));
    j.clear();
    e.Raise(2);
    EXPECT_EQ(j, k.second);
  }
}

TEST(Events, UnsubscribeWithAFreshMemberDelegateRemovesTheLastEqualEntry) {
  Journal j;
  Listener a{&j, "a"}, b{&j, "b"}, c{&j, "c"};
  Event<int> e;
  for (Listener* l : {&a, &b, &a, &c}) e.Subscribe(H(*l));
  e.Unsubscribe(Handler::Bind<&Listener::Other>(&a));  // same object, other handler
  e.Unsubscribe(H(a));
  e.Raise(1);
  EXPECT_EQ(j, (Journal{"a:1", "b:1", "c:1"})) << "the later 'a' went, the earlier stays";
  e.Unsubscribe(H(a));
  e.Unsubscribe(H(a));  // no match left: nothing happens
  j.clear();
  e.Raise(2);
  EXPECT_EQ(j, (Journal{"b:2", "c:2"}));
}

TEST(Events, AHandlerSubscribedTwiceIsCalledTwiceAndOneUnsubscribeRemovesOne) {
  Journal j;
  Listener a{&j, "a"};
  Event<int> e;
  e.Subscribe(H(a));
  e.Subscribe(H(a));
  e.Raise(1);
  EXPECT_EQ(j, (Journal{"a:1", "a:1"}));
  e.Unsubscribe(H(a));
  j.clear();
  e.Raise(2);
  EXPECT_EQ(j, (Journal{"a:2"}));
}

// The inner raise sees what the outer delivery has changed so far; the outer one goes on
// with its own list afterwards.
TEST(Events, ANestedRaiseIsDeliveredCompletelyBeforeTheOuterOneGoesOn) {
  Journal j;
  Listener x{&j, "x"}, y{&j, "y"}, z{&j, "z"};
  Event<int> e;
  e.Subscribe(H(x));
  e.Subscribe(H(y));
  x.once = [&] {
    e.Subscribe(H(z));
    e.Raise(2);
  };
  e.Raise(1);
  EXPECT_EQ(j, (Journal{"x:1", "x:2", "y:2", "z:2", "y:1"}));
}

void Tally(int v);
void Count(int v);
int g_total = 0;
void Tally(int v) {
  g_total += v;
}
void Count(int v) {
  g_total += 1000 * v;
}

// Captures of the same lambda type compare by their bytes, padding between them included:
// a fresh copy made from equal values must compare equal however its source was made.
auto Adder(int* total, int32_t step, int64_t scale) {
  return [total, step, scale](int v) { *total += step * static_cast<int>(scale) * v; };
}
auto OtherAdder(int* total, int32_t step, int64_t scale) {
  return [total, step, scale](int v) { *total -= step * static_cast<int>(scale) * v; };
}

// A copy of `f` placed over memory full of `fill`, as a stack slot or a heap block might be.
template <class F>
Handler FromDirtyMemory(const F& f, unsigned char fill) {
  alignas(F) unsigned char bytes[sizeof(F)];
  std::memset(bytes, fill, sizeof bytes);
  F* dirty = ::new (static_cast<void*>(bytes)) F(f);
  return Handler(*dirty);
}

TEST(Delegates, EqualityFollowsTheHandlerAndItsCapturedValues) {
  int total = 0;
  Listener a{nullptr, "a"}, b{nullptr, "b"};
  struct Case {
    const char* name;
    Handler left, right;
    bool equal;
  };
  const Case kCases[] = {
      {"same member, same object", H(a), H(a), true},
      {"same member, other object", H(a), H(b), false},
      {"other member, same object", H(a), Handler::Bind<&Listener::Other>(&a), false},
      {"same free function", Handler(&Tally), Handler(&Tally), true},
      {"other free function", Handler(&Tally), Handler(&Count), false},
      {"same lambda, same captures", Handler(Adder(&total, 2, 3)), Handler(Adder(&total, 2, 3)),
       true},
      {"same lambda, captures over dirty memory", FromDirtyMemory(Adder(&total, 2, 3), 0xAB),
       FromDirtyMemory(Adder(&total, 2, 3), 0x5C), true},
      {"same lambda, other captures", Handler(Adder(&total, 2, 3)), Handler(Adder(&total, 2, 4)),
       false},
      {"other lambda, same captures", Handler(Adder(&total, 2, 3)),
       Handler(OtherAdder(&total, 2, 3)), false},
      {"null and null", Handler{}, Handler{}, true},
      {"null and a handler", Handler{}, H(a), false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.left == c.right, c.equal) << c.name;
  }

  // And so unsubscribing a fresh copy of a capturing lambda works.
  Event<int> e;
  e.Subscribe(Adder(&total, 1, 1));
  e.Subscribe(Adder(&total, 1, 10));
  e.Unsubscribe(FromDirtyMemory(Adder(&total, 1, 1), 0xEE));
  e.Raise(1);
  EXPECT_EQ(total, 10);
}

// The raise itself never allocates. A change made during a raise copies the list once
// (the raise in progress keeps the old one); further changes in that raise do not copy.
TEST(EventAllocation, ARaiseNeverAllocatesAndAChangeDuringOneCopiesTheListOnce) {
  Journal j;
  j.reserve(64);
  Listener ls[10] = {{&j, "0"}, {&j, "1"}, {&j, "2"}, {&j, "3"}, {&j, "4"},
                     {&j, "5"}, {&j, "6"}, {&j, "7"}, {&j, "8"}, {&j, "9"}};
  Event<int> e;
  for (Listener& l : ls) e.Subscribe(H(l));
  e.Raise(1);  // warm-up
  j.clear();
  {
    const test::AllocationScope heap;
    e.Raise(2);
    EXPECT_EQ(heap.Count(), 0);
  }
  EXPECT_EQ(j.size(), 10u);

  // One unsubscribe during the raise, then two: the copy is made once per raise.
  long oneChange = 0;
  {
    ls[0].once = [&] { e.Unsubscribe(H(ls[9])); };
    const test::AllocationScope heap;
    e.Raise(3);
    oneChange = heap.Count();
  }
  EXPECT_GT(oneChange, 0) << "the copy-on-write copy";
  {
    ls[0].once = [&] {
      e.Unsubscribe(H(ls[8]));
      e.Unsubscribe(H(ls[7]));
    };
    const test::AllocationScope heap;
    e.Raise(4);
    EXPECT_EQ(heap.Count(), oneChange);
  }
  j.clear();
  {
    const test::AllocationScope heap;
    e.Raise(5);
    EXPECT_EQ(heap.Count(), 0) << "once the raise is over the list is unshared again";
  }
  EXPECT_EQ(j.size(), 7u);
}

// A connection removes its own entry and nothing else: not a twin made by another
// subscription of the same delegate, not an entry of a plain subscription.
TEST(EventConnections, AConnectionRemovesExactlyItsOwnEntry) {
  Journal j;
  Listener a(&j, "a"), b(&j, "b");
  Event<int> e;
  e.Subscribe(H(a));
  Connection first = e.Connect(H(a));
  {
    Connection twin = e.Connect(H(a));
    Connection other = e.Connect(H(b));
    EXPECT_EQ(e.SubscriberCount(), 4u);
  }
  e.Raise(1);
  EXPECT_EQ(j, (Journal{"a:1", "a:1"}));

  first.Disconnect();
  EXPECT_FALSE(first.linked());
  first.Disconnect();  // a second time does nothing
  j.clear();
  e.Raise(2);
  EXPECT_EQ(j, (Journal{"a:2"})) << "the plain subscription stays";

  Connection none = e.Connect(Handler{});
  EXPECT_FALSE(none.linked());
  EXPECT_EQ(e.SubscriberCount(), 1u);
}

// An unsubscribe may take a connected entry; the connection then removes nothing, also
// not the twin that the unsubscribe left.
TEST(EventConnections, AnEntryAlreadyGoneIsNotLookedForAgain) {
  Journal j;
  Listener a(&j, "a");
  Event<int> e;
  Connection older = e.Connect(H(a));
  Connection newer = e.Connect(H(a));
  e.Unsubscribe(H(a));  // the last equal entry: newer's
  newer = Connection();
  e.Raise(1);
  EXPECT_EQ(j, (Journal{"a:1"}));
  older = Connection();
  EXPECT_EQ(e.SubscriberCount(), 0u);
}

// Moving hands the entry over; assigning over a live connection removes the old entry.
TEST(EventConnections, AMovedConnectionKeepsItsEntryAndAnOverwrittenOneLetsGo) {
  Journal j;
  Listener a(&j, "a"), b(&j, "b");
  Event<int> e;
  Connection kept;
  {
    Connection made = e.Connect(H(a));
    kept = std::move(made);
    EXPECT_FALSE(made.linked());
  }
  Connection moved(std::move(kept));
  e.Raise(1);
  EXPECT_EQ(j, (Journal{"a:1"}));

  moved = e.Connect(H(b));
  j.clear();
  e.Raise(2);
  EXPECT_EQ(j, (Journal{"b:2"}));
}

// The event may go first (a component listening to another's event): its connections
// are left empty, and removing them later touches nothing.
TEST(EventConnections, ConnectionsOutliveTheirEventSafely) {
  Journal j;
  Listener a(&j, "a");
  Connection x, y, z;
  {
    Event<int> e;
    x = e.Connect(H(a));
    y = e.Connect(H(a));
    z = e.Connect(H(a));
    y = Connection();  // unlinks from the middle of the event's list
  }
  EXPECT_FALSE(x.linked());
  EXPECT_FALSE(z.linked());
}

// Disconnecting during a raise changes later raises only, as an unsubscribe does.
TEST(EventConnections, ADisconnectDuringARaiseAppliesFromTheNextRaise) {
  Journal j;
  Listener a(&j, "a"), b(&j, "b");
  Event<int> e;
  Connection ca = e.Connect(H(a));
  Connection cb = e.Connect(H(b));
  a.once = [&] { cb.Disconnect(); };
  e.Raise(1);
  e.Raise(2);
  EXPECT_EQ(j, (Journal{"a:1", "b:1", "a:2"}));
}

}  // namespace
}  // namespace eng
