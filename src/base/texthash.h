#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/platform.h"

namespace hrg {

// The last 1 to 7 bytes of a text as one word, without a variable-length
// copy: two overlapping 4-byte loads, or three single bytes. For a given
// length every byte is covered, so different texts give different words.
inline uint64_t TailWord(const char* bytes, size_t left) noexcept {
  if (left >= 4) {
    uint32_t first;
    uint32_t last;
    std::memcpy(&first, bytes, 4);
    std::memcpy(&last, bytes + left - 4, 4);
    return static_cast<uint64_t>(first) << 32 | last;
  }
  const auto byte = [bytes](size_t at) {
    return static_cast<uint64_t>(static_cast<uint8_t>(bytes[at]));
  };
  return byte(0) << 16 | byte(left >> 1) << 8 | byte(left - 1);
}

// The hash's constants and its step: a 64 x 64-bit multiply folded to 64 bits.
inline constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;
inline constexpr uint64_t kHashSeed = 0xA0761D6478BD642Full;
inline constexpr uint64_t kHashFinal = 0xE7037ED1A0B428DBull;
inline uint64_t HashFold(uint64_t a, uint64_t b) noexcept { return platform::MultiplyFold(a, b); }

// Hash of a text: one multiply-fold per eight bytes, the length in the seed.
// Codes and names are short, so this is a handful of instructions where a
// byte-wise hash costs a dependent multiply per byte.
inline uint64_t HashText(std::string_view text) noexcept {
  const char* bytes = text.data();
  size_t left = text.size();
  uint64_t hash = (left * kHashMultiplier) ^ kHashSeed;
  while (left >= 8) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    hash = HashFold(hash ^ word, kHashMultiplier);
    bytes += 8;
    left -= 8;
  }
  if (left > 0) hash = HashFold(hash ^ TailWord(bytes, left), kHashMultiplier);
  return HashFold(hash, kHashFinal);
}

// HashText(text) for a text whose word (TextProbe::WordOf) is already known:
// a text of up to 8 bytes is that word (its only 8-byte word, or its tail),
// so it is hashed from the word alone, and a search reads its bytes once.
inline uint64_t HashTextWithWord(std::string_view text, uint64_t word) noexcept {
  if (text.size() > 8) return HashText(text);
  uint64_t hash = (text.size() * kHashMultiplier) ^ kHashSeed;
  if (!text.empty()) hash = HashFold(hash ^ word, kHashMultiplier);
  return HashFold(hash, kHashFinal);
}

}  // namespace hrg
