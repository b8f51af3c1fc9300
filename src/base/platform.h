#pragma once

#include <cstdint>

// Every compiler- and processor-specific construct of the engine: another
// toolchain changes this file alone. The rest of src/ is standard C++20.
// (The export macro of the plug-in's functions lives in include/hrg/plugin.h,
// which a host compiles without src/.)

// Inline expansion the hot paths depend on, where GCC's own heuristics choose
// otherwise: always inlined (a search whose filter test ends most calls), or
// never (a slow path kept out of its caller's registers).
#define HRG_ALWAYS_INLINE [[gnu::always_inline]]
#define HRG_NOINLINE [[gnu::noinline]]

namespace hrg::platform {

// The 128-bit product of `a` and `b` folded to 64 bits: its low half XOR its
// high half (one multiply instruction on 64-bit targets).
inline uint64_t MultiplyFold(uint64_t a, uint64_t b) noexcept {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// Starts loading the cache line of `address` into every level of the cache;
// any address may be given (a prefetch never faults).
//
// Not __builtin_prefetch: GCC takes it for an instruction without effect and
// deletes every loop or function whose only work is prefetching (a loop over
// an episode's codes or a value's rules compiles to nothing). A volatile asm
// statement stays wherever it is written.
HRG_ALWAYS_INLINE inline void PrefetchCacheLine(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 (%0)" : : "r"(address));
#elif defined(__aarch64__)
  asm volatile("prfm pldl1keep, [%0]" : : "r"(address));
#else
  __builtin_prefetch(address, 0, 3);
#endif
}

}  // namespace hrg::platform
