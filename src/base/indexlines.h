#pragma once

#include <cstddef>
#include <cstdint>

#include "base/prefetch.h"

namespace hrg {

// The index lines of one table, by the hash of a text: lets a caller start
// loading the line where a search for that text will begin long before it
// searches (the tables are far larger than the cache). Valid while the table
// is neither added to nor cleared; one taken from an empty table does nothing.
class IndexLines {
 public:
  // The size of a table's index slot, the same for every table.
  static constexpr size_t kSlotBytes = 16;

  IndexLines() = default;
  IndexLines(const void* slots, size_t mask)
      : slots_(static_cast<const char*>(slots)), mask_(mask) {}
  void prefetch(uint64_t hash) const {
    if (slots_ != nullptr) PrefetchLine(slots_ + (hash & mask_) * kSlotBytes);
  }

 private:
  const char* slots_ = nullptr;
  size_t mask_ = 0;
};

}  // namespace hrg
