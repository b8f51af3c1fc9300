#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/texthash.h"

namespace hrg {

// What a table compares before it looks at an entry: the hash, the text's
// length class and a word of its bytes. A text of up to 8 bytes is entirely
// in the word (for a given length the encoding is one-to-one), so a slot
// alone decides whether it holds such a text; of a longer text the word holds
// the first 8 bytes, as a filter before the entry's key is compared.
struct TextProbe {
  static constexpr size_t kWordBytes = 8;
  uint64_t hash;
  uint64_t word;
  uint32_t meta;  // 24 bits of the hash, then the length (kWordBytes + 1: longer)

  explicit TextProbe(std::string_view text) noexcept : TextProbe(text, WordOf(text)) {}
  // `word` must be WordOf(text).
  TextProbe(std::string_view text, uint64_t word) noexcept
      : hash(HashTextWithWord(text, word)), word(word) {
    assert(word == WordOf(text));
    const size_t lengthClass = text.size() <= kWordBytes ? text.size() : kWordBytes + 1;
    meta = static_cast<uint32_t>(hash >> 40) << 8 | static_cast<uint32_t>(lengthClass);
  }
  bool whollyInWord() const { return (meta & 0xFF) <= kWordBytes; }

  // The word of `text` alone.
  static uint64_t WordOf(std::string_view text) noexcept {
    if (text.size() >= kWordBytes) {
      uint64_t word;
      std::memcpy(&word, text.data(), kWordBytes);
      return word;
    }
    return text.empty() ? 0 : TailWord(text.data(), text.size());
  }

  // A key for the filters that turn absent texts away before any probe: one
  // multiply of the text's word and length, cheaper than the hash. Texts
  // longer than the word that share their first 8 bytes and length share it.
  static uint64_t FilterKeyOf(std::string_view text) noexcept {
    return FilterKeyOfWord(WordOf(text), text.size());
  }
  // The same from the text's word and length.
  static uint64_t FilterKeyOfWord(uint64_t word, size_t size) noexcept {
    return (word + size * 0xD6E8FEB86659FD93ull) * kHashMultiplier;
  }
};

// A slot of a text table's index: a probe's word and meta and the number of
// the entry it stands for.
struct TextSlot {
  uint64_t word = 0;
  uint32_t meta = 0;
  uint32_t entry = 0;  // entry number + 1; 0: the slot is free
};

}  // namespace hrg
