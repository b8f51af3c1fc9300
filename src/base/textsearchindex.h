#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/platform.h"
#include "base/textfilter.h"
#include "base/textprobe.h"

namespace hrg {

// A copy of what a search of a text table (TextTableBase, whose
// searchIndex() makes one) reads from the table object before it reads a
// slot: the filter, the index's address and size. An object that holds one
// next to its other data searches the table without first loading the
// table's own line. It answers as the table does until the table is added
// to, cleared or moved from, which may move or free what it points to: take
// it once the table is complete and in its place. One not bound to a table
// answers nothing.
template <typename Table>
class TextSearchIndex {
 public:
  using Element = typename Table::value_type;

  TextSearchIndex() = default;
  bool bound() const { return table_ != nullptr; }
  // The entry of `key`, or null (always null when not bound). The filter
  // test, where most searches end, is inlined into the caller's loop.
  HRG_ALWAYS_INLINE const Element* findEntry(std::string_view key) const {
    const uint64_t word = TextProbe::WordOf(key);
    return mayHold(key, word) ? findInIndex(key, word) : nullptr;
  }

  // Whether `key` is in the table (always false when not bound). A search
  // for membership only ends at the slot: the entry's address, which
  // findEntry reads from the table object (most often a line of its own,
  // as cold as the slot), is not needed.
  HRG_ALWAYS_INLINE bool contains(std::string_view key) const {
    const uint64_t word = TextProbe::WordOf(key);
    return mayHold(key, word) && inIndex(key, word);
  }

 private:
  friend Table;
  // False when the filter rules `key` out (`word` is its word).
  HRG_ALWAYS_INLINE bool mayHold(std::string_view key, uint64_t word) const {
    return !filtered_ || filter_.mayHold(TextProbe::FilterKeyOfWord(word, key.size()));
  }
  // The slot of `key` in the index, when it is there.
  HRG_ALWAYS_INLINE bool slotOf(std::string_view key, uint64_t word, size_t& slot) const {
    return slots_ != nullptr && table_->FindSlotIn(slots_, mask_, key, TextProbe(key, word), slot);
  }
  HRG_NOINLINE bool inIndex(std::string_view key, uint64_t word) const {
    assert(current());
    size_t slot = 0;
    return slotOf(key, word, slot);
  }
  HRG_NOINLINE const Element* findInIndex(std::string_view key, uint64_t word) const {
    assert(current());
    size_t slot = 0;
    if (!slotOf(key, word, slot)) return nullptr;
    return &table_->elementOf(slots_[slot].entry);
  }

  // Whether the table still has the index this copy was taken of: it was
  // neither added to past a growth, cleared nor moved from.
  bool current() const { return table_ == nullptr || table_->indexMatches(slots_, mask_); }

  TextFilter filter_{};
  const TextSlot* slots_ = nullptr;  // null: the table had no index
  size_t mask_ = 0;
  bool filtered_ = false;
  const Table* table_ = nullptr;
};

}  // namespace hrg
