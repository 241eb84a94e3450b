// The test binary's entry, and a counting hook on the global allocator so that tests can
// assert that a path does not touch the heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "alloc_counter.h"
#include "app/game_session.h"

namespace {
thread_local long g_allocations = 0;
}

long test::AllocationCount() {
  return g_allocations;
}

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  std::abort();
}
void* operator new[](std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  std::abort();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  RegisterEverything();
  return RUN_ALL_TESTS();
}
