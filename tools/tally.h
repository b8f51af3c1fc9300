#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hrg::cli {

// Counts by text, for the summary of a batch. Every case adds to two of them
// on each worker thread, and a national batch holds tens of thousands of
// distinct HRGs, so the short texts (every HRG code) are counted in a flat
// table of 16-byte slots: one cache line per count, and half the memory a
// hash map's node takes per text, which on a busy machine leaves more of
// the cache to the plug-in's tables. Longer texts (messages, few distinct)
// go to a hash map.
class Tally {
  static_assert(std::endian::native == std::endian::little, "a key's first bytes are its text");

 public:
  void Add(std::string_view text, long count = 1);
  // Adds every count of `other`.
  void Merge(const Tally& other);

  size_t size() const { return shortCount_ + longTexts_.size(); }
  bool empty() const { return size() == 0; }

  // Calls visit(text, count) for every text, in no particular order.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.key == 0) continue;
      char bytes[kShortBytes];
      const size_t length = LengthOf(slot.key);
      std::memcpy(bytes, &slot.key, sizeof bytes);
      visit(std::string_view(bytes, length), slot.count);
    }
    for (const auto& [text, count] : longTexts_) visit(std::string_view(text), count);
  }

 private:
  // A text of up to 7 bytes is its key: the bytes, then its length plus one
  // in the top byte, so that no key is 0, the mark of a free slot.
  static constexpr size_t kShortBytes = 7;
  struct Slot {
    uint64_t key = 0;
    long count = 0;
  };
  static uint64_t KeyOf(std::string_view text) {
    uint64_t key = 0;
    if (!text.empty()) std::memcpy(&key, text.data(), text.size());  // data() may be null
    return key | (uint64_t{text.size() + 1} << 56);
  }
  static size_t LengthOf(uint64_t key) { return static_cast<size_t>(key >> 56) - 1; }
  void AddShort(uint64_t key, long count);
  void Grow();

  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  size_t shortCount_ = 0;
  std::unordered_map<std::string, long, TextHash, std::equal_to<>> longTexts_;
};

}  // namespace hrg::cli
