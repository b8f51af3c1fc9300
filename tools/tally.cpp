/*
 * Counts short texts in a linearly probed table and longer ones in a hash map; merging and growing
 * re-add short keys through AddShort.
 */
#include "tally.h"

namespace hrg::cli {
namespace {

constexpr size_t kFirstSlots = 256;

size_t SlotOf(uint64_t key, size_t mask) {
  // The product's low bits depend only on the key's first characters, so the slot comes from bits
  // 32 up.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

void Tally::Add(std::string_view text, long count) {
  if (text.size() <= kShortBytes) return AddShort(KeyOf(text), count);
  const auto found = longTexts_.find(text);
  if (found != longTexts_.end()) {
    found->second += count;
  } else {
    longTexts_.emplace(text, count);
  }
}

void Tally::Merge(const Tally& other) {
  for (const Slot& slot : other.slots_) {
    if (slot.key != 0) AddShort(slot.key, slot.count);
  }
  for (const auto& [text, count] : other.longTexts_) Add(text, count);
}

void Tally::AddShort(uint64_t key, long count) {
  // Leaves free slots to end the probe below: with 128 keys in 256 slots, the next call doubles
  // the table, even for a known key.
  if (2 * (shortCount_ + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  for (size_t at = SlotOf(key, mask);; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.key == key) {
      slot.count += count;
      return;
    }
    if (slot.key == 0) {
      slot = Slot{key, count};
      ++shortCount_;
      return;
    }
  }
}

void Tally::Grow() {
  std::vector<Slot> old(slots_.empty() ? kFirstSlots : 2 * slots_.size());
  old.swap(slots_);
  // AddShort counts the keys again as it rehashes them.
  shortCount_ = 0;
  for (const Slot& slot : old) {
    if (slot.key != 0) AddShort(slot.key, slot.count);
  }
}

}  // namespace hrg::cli
