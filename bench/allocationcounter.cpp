#include "bench/allocationcounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

namespace hrg::bench {
namespace {

// The benchmark program's own bookkeeping, never part of the library.
std::atomic<bool> counting{false};
std::atomic<int64_t> current{0};
std::atomic<int64_t> peak{0};

void Count(void* pointer, bool allocated) {
  if (!pointer || !counting.load(std::memory_order_relaxed)) return;
  const int64_t size = static_cast<int64_t>(malloc_usable_size(pointer));
  if (!allocated) {
    current.fetch_sub(size, std::memory_order_relaxed);
    return;
  }
  const int64_t now = current.fetch_add(size, std::memory_order_relaxed) + size;
  int64_t highest = peak.load(std::memory_order_relaxed);
  while (now > highest && !peak.compare_exchange_weak(highest, now)) {
  }
}

void* Allocate(std::size_t size) {
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (!pointer) throw std::bad_alloc();
  Count(pointer, true);
  return pointer;
}

void Release(void* pointer) {
  Count(pointer, false);
  std::free(pointer);
}

}  // namespace

void AllocationCounter::Start() {
  current.store(0);
  peak.store(0);
  counting.store(true);
}

void AllocationCounter::Stop() { counting.store(false); }
int64_t AllocationCounter::Current() { return current.load(); }
int64_t AllocationCounter::Peak() { return peak.load(); }

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

}  // namespace hrg::bench

// Blocks freed while the counter is on but allocated before it was switched
// on make Current() go below the true figure; the measurements start from a
// quiet state, so this only matters for objects that outlive a measurement.
void* operator new(std::size_t size) { return hrg::bench::Allocate(size); }
void* operator new[](std::size_t size) { return hrg::bench::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return hrg::bench::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return hrg::bench::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* pointer) noexcept { hrg::bench::Release(pointer); }
void operator delete[](void* pointer) noexcept { hrg::bench::Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { hrg::bench::Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { hrg::bench::Release(pointer); }
