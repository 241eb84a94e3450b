// Slot storage (slot_storage.h): the lowest free slot first, addresses that never move, and
// components of a type kept in their type's storage.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/slot_storage.h"
#include "engine/world.h"

namespace eng {
namespace {

TEST(SlotStorage, HandsOutTheLowestFreeSlotAndNeverMovesATakenOne) {
  SlotStorage slots(40, 16);
  EXPECT_EQ(slots.slotSize(), 48u);  // rounded up to the alignment
  std::vector<std::byte*> taken;
  for (int i = 0; i < 600; ++i) taken.push_back(static_cast<std::byte*>(slots.Take()));
  // Within a chunk (256 slots) the slots follow one another.
  for (int i = 1; i < 256; ++i) EXPECT_EQ(taken[i] - taken[i - 1], 48) << i;
  for (std::byte* p : taken) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    p[0] = std::byte{1};  // usable memory
  }

  // Freed out of order, in two chunks: taken again lowest first (first chunk, then address).
  for (int i : {500, 3, 300, 7}) slots.Give(taken[i]);
  EXPECT_EQ(slots.liveCount(), 596u);
  EXPECT_EQ(slots.Take(), taken[3]);
  EXPECT_EQ(slots.Take(), taken[7]);
  EXPECT_EQ(slots.Take(), taken[300]);
  EXPECT_EQ(slots.Take(), taken[500]);
  EXPECT_EQ(slots.Take(), taken.back() + 48);  // then the next never used
}

class Plain final : public Component {
  BR_COMPONENT(Plain)

 public:
  int value = 0;
};

// A type's components come out of its storage, packed, and a destroyed one's slot is the
// next one's.
TEST(SlotStorage, ComponentsOfATypeLiveInItsStorage) {
  World world;
  SceneObject& a = world.CreateObject("A");
  Plain& first = a.AddComponent<Plain>();
  Plain& second = a.AddComponent<Plain>();
  EXPECT_EQ(reinterpret_cast<std::byte*>(&second) - reinterpret_cast<std::byte*>(&first),
            static_cast<std::ptrdiff_t>(detail::SlotsOf<Plain>().slotSize()));
  const size_t live = detail::SlotsOf<Plain>().liveCount();
  world.Destroy(first);
  world.Frame(0.f);
  EXPECT_EQ(detail::SlotsOf<Plain>().liveCount(), live - 1);
  Plain& third = a.AddComponent<Plain>();
  EXPECT_EQ(&third, &first);
  EXPECT_EQ(third.value, 0);
}

}  // namespace
}  // namespace eng
