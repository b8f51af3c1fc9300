#pragma once

#include <cstddef>
#include <cstdint>

namespace hrg::bench {

// Counts the bytes held through operator new while switched on. The counter
// is off by default, so that the throughput runs do not contend on it: only a
// relaxed load of the switch is added to every allocation then.
struct AllocationCounter {
  static void Start();  // switches on and makes the current level the baseline
  static void Stop();
  // Bytes above the baseline: now, and the most at any time since Start.
  static int64_t Current();
  static int64_t Peak();
};

// Bytes the C allocator hands out at the moment, over every arena (what the
// process holds for live objects, operator new and malloc alike).
size_t HeapInUse();

// The process's resident set, from /proc/self/status ("VmRSS"), in bytes.
size_t ResidentBytes();

}  // namespace hrg::bench
