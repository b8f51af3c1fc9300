/*
 * Replaces the plain and nothrow forms of global new with one malloc-based routine that numbers
 * each request and throws at an armed number or from a size threshold upward. The nothrow forms
 * catch that throw and return null. Counter and armed number are shared by all threads, so
 * background allocations move the count too.
 */
#include "failingallocations.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace hrg::testing {
namespace {

std::atomic<uint64_t> counted{0};
std::atomic<uint64_t> failAt{0};

#if defined(HRG_FAIL_ALLOCATIONS_FROM_ENVIRONMENT)
// Neither getenv nor strtoull allocates, so this may run inside operator new.
size_t Threshold() {
  // Read once, at the first allocation; later changes to the environment have no effect.
  static const size_t threshold = [] {
    const char* text = std::getenv("HRG_TEST_FAIL_ALLOCATIONS_FROM");
    // Text that does not start with a number parses as 0, which makes every allocation fail.
    return text != nullptr ? static_cast<size_t>(std::strtoull(text, nullptr, 10)) : SIZE_MAX;
  }();
  return threshold;
}
#else
size_t Threshold() { return SIZE_MAX; }
#endif

void* Allocate(size_t size) {
  // Incrementing before comparing makes the first allocation number 1, so an armed 0 matches none.
  if (++counted == failAt.load() || size >= Threshold()) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhaustion.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* AllocateOrNull(size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void FailAllocation(uint64_t n) {
  // Disarmed first: otherwise another thread could reach the old number on the restarted count.
  failAt = 0;
  counted = 0;
  failAt = n;
}

uint64_t AllocationsCounted() { return counted.load(); }

}  // namespace hrg::testing

// Every form that allocates or frees with malloc, so that no block is freed by
// an allocator that did not make it.
void* operator new(size_t size) { return hrg::testing::Allocate(size); }
void* operator new[](size_t size) { return hrg::testing::Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return hrg::testing::AllocateOrNull(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return hrg::testing::AllocateOrNull(size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
