#pragma once

#include <cstddef>

#include "base/platform.h"

namespace hrg {

inline constexpr size_t kCacheLineBytes = 64;

// Starts loading the cache line of `address` into every level of the cache;
// any address may be given (a prefetch never faults).
HRG_ALWAYS_INLINE inline void PrefetchLine(const void* address) {
  platform::PrefetchCacheLine(address);
}

// The same for `count` lines one after the other, from the line of
// `address` on.
HRG_ALWAYS_INLINE inline void PrefetchLines(const void* address, size_t count) {
  const char* bytes = static_cast<const char*>(address);
  for (size_t line = 0; line < count; ++line) PrefetchLine(bytes + line * kCacheLineBytes);
}

}  // namespace hrg
