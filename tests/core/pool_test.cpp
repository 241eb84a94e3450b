/*
 * Pins down how Pool behaves: an empty pool builds a value through the creation callback, or
 * value-initialises one without it, and then runs the init callback; a stored object is reset on
 * its way in and handed back last-in first-out with no further callback. CallbackLog's callbacks
 * record their argument and then append a suffix, so a returned string spells out what was done to
 * it. The last two tests cover a pool without callbacks and one of move-only pointers.
 */
#include "core/pool.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records every callback so each test can assert on exactly which ran, on what. Must
// outlive the pools it makes.
struct CallbackLog {
  Pool<std::string> MakePool(bool withCreation) {
    // Left empty when withCreation is false, which sends the pool down the value-initialising
    // path.
    std::function<std::string()> create;
    if (withCreation) create = [this] { return "made" + std::to_string(++created); };
    return Pool<std::string>(
        4, create,
        [this](std::string& s) {
          // Recorded before the suffix is added, so the log shows what the pool passed in.
          resets.push_back(s);
          s += "-reset";
        },
        [this](std::string& s) {
          inits.push_back(s);
          s += "-init";
        });
  }
  int created = 0;
  std::vector<std::string> resets;
  std::vector<std::string> inits;
};

TEST(Pool, EmptyPoolWithoutCreationMakesEmptyValueAndInitsIt) {
  CallbackLog calls;
  Pool<std::string> pool = calls.MakePool(false);
  EXPECT_EQ(pool.Create(), "-init");
  ASSERT_EQ(calls.inits.size(), 1u);
  EXPECT_EQ(calls.inits[0], "");  // the one-time init saw a value-initialised T
  EXPECT_TRUE(calls.resets.empty());
  EXPECT_EQ(pool.GetSize(), 0);
}

TEST(Pool, EmptyPoolUsesCreationThenInitEveryTime) {
  CallbackLog calls;
  Pool<std::string> pool = calls.MakePool(true);
  EXPECT_EQ(pool.Create(), "made1-init");
  EXPECT_EQ(pool.Create(), "made2-init");
  EXPECT_EQ(calls.inits, (std::vector<std::string>{"made1", "made2"}));
  EXPECT_TRUE(calls.resets.empty());
}

TEST(Pool, StoreResetsAndCreatePopsLastWithoutCallbacks) {
  CallbackLog calls;
  Pool<std::string> pool = calls.MakePool(true);
  pool.Store("a");
  pool.Store("b");
  EXPECT_EQ(calls.resets, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(pool.GetSize(), 2);

  EXPECT_EQ(pool.Create(), "b-reset");  // LIFO, and the reset happened before storing
  EXPECT_EQ(pool.GetSize(), 1);
  EXPECT_EQ(pool.Create(), "a-reset");
  EXPECT_EQ(pool.GetSize(), 0);
  EXPECT_EQ(calls.created, 0);
  EXPECT_TRUE(calls.inits.empty());
  EXPECT_EQ(calls.resets.size(), 2u);

  EXPECT_EQ(pool.Create(), "made1-init");  // drained: back to building
}

TEST(Pool, NoCallbacksAtAll) {
  // The 0 does not cap the pool: both objects stored below are held and come back.
  Pool<int> pool(0);
  EXPECT_EQ(pool.Create(), 0);
  pool.Store(7);
  pool.Store(8);
  EXPECT_EQ(pool.GetSize(), 2);
  EXPECT_EQ(pool.Create(), 8);
  EXPECT_EQ(pool.Create(), 7);
  EXPECT_EQ(pool.Create(), 0);
}

TEST(Pool, MoveOnlyObjectsKeepTheirIdentity) {
  int inits = 0;
  Pool<std::unique_ptr<int>> pool(
      2, [] { return std::make_unique<int>(5); }, [](std::unique_ptr<int>& p) { *p = 0; },
      [&inits](std::unique_ptr<int>&) { ++inits; });
  std::unique_ptr<int> first = pool.Create();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, 5);
  EXPECT_EQ(inits, 1);

  int* const address = first.get();
  *first = 42;
  // Ownership passes to the pool here; `address` is only compared afterwards, never dereferenced.
  pool.Store(std::move(first));
  std::unique_ptr<int> again = pool.Create();
  EXPECT_EQ(again.get(), address);  // the same object came back, reset
  EXPECT_EQ(*again, 0);
  EXPECT_EQ(inits, 1);

  Pool<std::unique_ptr<int>> bare(1);
  EXPECT_EQ(bare.Create(), nullptr);  // value-initialised
}

}  // namespace
