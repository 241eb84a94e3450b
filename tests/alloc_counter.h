// Counts global operator new calls made by this thread (hooked in test_main.cpp).
#pragma once

namespace test {
long AllocationCount();

// Heap allocations made while the scope was alive.
class AllocationScope {
 public:
  AllocationScope() : start_(AllocationCount()) {}
  long Count() const { return AllocationCount() - start_; }

 private:
  long start_;
};
}  // namespace test
