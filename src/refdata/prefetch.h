#pragma once

#include <cstddef>

namespace hrg {

inline constexpr size_t kCacheLineBytes = 64;

// Whether the build starts loading table lines ahead of their reads (the
// build option HRG_PREFETCH, on by default). Off, every prefetch compiles to
// nothing and the grouping steps run without their look-ahead schedule, with
// the same results.
#ifndef HRG_PREFETCH
#define HRG_PREFETCH 1
#endif
inline constexpr bool kPrefetchEnabled = HRG_PREFETCH != 0;

// Starts loading the cache line of `address` into every level of the cache;
// any address may be given (a prefetch never faults).
//
// Not __builtin_prefetch: GCC takes it for an instruction without effect and
// deletes every loop or function whose only work is prefetching (a loop over
// an episode's codes or a value's rules compiles to nothing). A volatile asm
// statement stays wherever it is written.
[[gnu::always_inline]] inline void PrefetchLine([[maybe_unused]] const void* address) {
#if !HRG_PREFETCH
#elif defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 (%0)" : : "r"(address));
#elif defined(__aarch64__)
  asm volatile("prfm pldl1keep, [%0]" : : "r"(address));
#else
  __builtin_prefetch(address, 0, 3);
#endif
}

// The same for `count` lines one after the other, from the line of
// `address` on.
[[gnu::always_inline]] inline void PrefetchLines(const void* address, size_t count) {
  const char* bytes = static_cast<const char*>(address);
  for (size_t line = 0; line < count; ++line) PrefetchLine(bytes + line * kCacheLineBytes);
}

}  // namespace hrg
