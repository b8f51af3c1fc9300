#pragma once

#include <cstddef>

#include "base/platform.h"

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
HRG_ALWAYS_INLINE inline void PrefetchLine([[maybe_unused]] const void* address) {
#if HRG_PREFETCH
  platform::PrefetchCacheLine(address);
#endif
}

// The same for `count` lines one after the other, from the line of
// `address` on.
HRG_ALWAYS_INLINE inline void PrefetchLines(const void* address, size_t count) {
  const char* bytes = static_cast<const char*>(address);
  for (size_t line = 0; line < count; ++line) PrefetchLine(bytes + line * kCacheLineBytes);
}

}  // namespace hrg
