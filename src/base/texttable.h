#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/indexlines.h"
#include "base/stablechunks.h"
#include "base/textfilter.h"
#include "base/texthash.h"
#include "base/textprobe.h"
#include "base/textsearchindex.h"

namespace hrg {

// A hash table keyed by text, built while reference data is read and then only
// searched, by many threads at once.
//
// Entries live in stable chunks and are never moved: a pointer or reference to an
// entry stays valid until that entry is erased or the table is cleared or
// destroyed, however many entries are added later (tables point into each
// other, and loaders hold a reference to an inner table while they fill it).
// swap() and moves keep the entries where they are. Iteration visits the
// entries in the order they were added.
//
// The index is a flat open-addressing array (linear probing, at most half
// full) of an entry number and a TextProbe's word and meta. A search for a
// text that is absent usually touches one cache line; so does a membership
// test of a text of up to 8 bytes (codes are that short), and reading a
// value takes one more line, the entry's.
//
// A small table also keeps a 512-bit filter of its texts at the start of the
// object, beside the index pointer and the size. Rules scan a record's
// codes against many small lists, most codes are in none of them, and the
// lists are far too many to stay in the cache: the filter answers nearly all
// of those searches from the object itself, so a scan of twenty codes against
// a cold list costs the object's lines instead of up to twenty index lines.
template <typename Element, typename KeyOf>
class alignas(64) TextTableBase {
  friend class TextSearchIndex<TextTableBase>;
  // Past this many texts too many of the filter's bits are set for it to
  // pay, and searches go straight to the index.
  static constexpr size_t kFilterEntries = 128;
  using Slot = TextSlot;
  static_assert(sizeof(Slot) == IndexLines::kSlotBytes);
  using Entries = StableChunks<std::optional<Element>>;

 public:
  using value_type = Element;
  using size_type = size_t;

  template <typename Table, typename Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Element;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iterator() = default;
    Iterator(Table* table, size_t position) : table_(table), position_(position) { skipErased(); }
    // A mutable iterator converts to a const one.
    template <typename OtherTable, typename OtherValue>
    Iterator(const Iterator<OtherTable, OtherValue>& other)  // NOLINT: implicit by design
        : table_(other.table_), position_(other.position_) {}

    reference operator*() const { return *table_->entries_[position_]; }
    pointer operator->() const { return &*table_->entries_[position_]; }
    Iterator& operator++() {
      ++position_;
      skipErased();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.position_ == b.position_;
    }

   private:
    template <typename, typename>
    friend class Iterator;
    friend class TextTableBase;
    void skipErased() {
      while (position_ < table_->entries_.size() && !table_->entries_[position_]) ++position_;
    }
    Table* table_ = nullptr;
    size_t position_ = 0;
  };
  using iterator = Iterator<TextTableBase, Element>;
  using const_iterator = Iterator<const TextTableBase, const Element>;

  // The search index of the table (see TextSearchIndex).
  using SearchIndex = TextSearchIndex<TextTableBase>;

  IndexLines indexLines() const {
    if (slots_.empty()) return {};
    return IndexLines(slots_.data(), mask());
  }

  SearchIndex searchIndex() const {
    SearchIndex index;
    index.table_ = this;
    if (slots_.empty()) return index;
    index.filter_ = filter_;
    index.slots_ = slots_.data();
    index.mask_ = mask();
    index.filtered_ = size_ <= kFilterEntries;
    return index;
  }

  TextTableBase() = default;
  TextTableBase(const TextTableBase& other) { copyFrom(other); }
  TextTableBase& operator=(const TextTableBase& other) {
    if (this != &other) {
      clear();
      copyFrom(other);
    }
    return *this;
  }
  TextTableBase(TextTableBase&& other) noexcept { swap(other); }
  TextTableBase& operator=(TextTableBase&& other) noexcept {
    if (this != &other) {
      clear();
      swap(other);
    }
    return *this;
  }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, entries_.size()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, entries_.size()); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  iterator find(std::string_view key) {
    const size_t position = positionOf(key);
    return position == kAbsent ? end() : iterator(this, position);
  }
  const_iterator find(std::string_view key) const {
    const size_t position = positionOf(key);
    return position == kAbsent ? end() : const_iterator(this, position);
  }
  size_t count(std::string_view key) const { return positionOf(key) == kAbsent ? 0 : 1; }
  bool contains(std::string_view key) const { return count(key) != 0; }

  // The entry of `key`, or null.
  const Element* findEntry(std::string_view key) const {
    const size_t position = positionOf(key);
    return position == kAbsent ? nullptr : &*entries_[position];
  }
  Element* findEntry(std::string_view key) {
    const size_t position = positionOf(key);
    return position == kAbsent ? nullptr : &*entries_[position];
  }

  size_t erase(std::string_view key) {
    const TextProbe probe(key);
    size_t slot = 0;
    if (!findSlot(key, probe, slot)) return 0;
    entries_[slots_[slot].entry - 1].reset();
    --size_;
    removeSlot(slot);
    return 1;
  }
  iterator erase(const_iterator place) {
    const size_t position = place.position_;
    erase(std::string_view(KeyOf()(*entries_[position])));
    return iterator(this, position + 1);
  }

  void clear() {
    entries_.clear();
    slots_.clear();
    size_ = 0;
    filter_.clear();
  }

  void swap(TextTableBase& other) noexcept {
    entries_.swap(other.entries_);
    slots_.swap(other.slots_);
    std::swap(size_, other.size_);
    filter_.swap(other.filter_);
  }

 protected:
  // Adds the element built by `make` when `key` is absent; the entry of `key`
  // and whether it was added.
  template <typename Make>
  std::pair<iterator, bool> insertWith(std::string_view key, Make&& make) {
    const TextProbe probe(key);
    size_t slot = 0;
    if (findSlot(key, probe, slot)) return {iterator(this, slots_[slot].entry - 1), false};
    if ((size_ + 1) * 2 > slots_.size()) {
      grow();
      findSlot(key, probe, slot);
    }
    const size_t position = entries_.size();
    entries_.emplace_back(std::in_place, make());
    slots_[slot] = Slot{probe.word, probe.meta, static_cast<uint32_t>(position + 1)};
    ++size_;
    addToFilter(key);
    return {iterator(this, position), true};
  }

 private:
  // A key longer than the word is compared in full once its meta and word
  // matched, which nearly always means it is the key: compare inline rather
  // than through a library call.
  static bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  size_t mask() const { return slots_.size() - 1; }
  // Whether `slots` and `mask` are this table's index (for TextSearchIndex's
  // checks).
  bool indexMatches(const Slot* slots, size_t mask) const {
    if (slots == nullptr) return slots_.empty();
    return !slots_.empty() && slots_.data() == slots && this->mask() == mask;
  }

  // The element of a slot's entry number.
  const Element& elementOf(uint32_t entry) const {
    assert(entry >= 1 && entry <= entries_.size() && entries_[entry - 1].has_value());
    return *entries_[entry - 1];
  }
  std::string_view keyAt(uint32_t entry) const { return KeyOf()(elementOf(entry)); }

  // The slot holding `key` (true), or the free slot where it belongs (false;
  // meaningless when there are no slots).
  bool findSlot(std::string_view key, const TextProbe& probe, size_t& slot) const {
    if (slots_.empty()) return false;
    return FindSlotIn(slots_.data(), mask(), key, probe, slot);
  }
  // The same over an index `slots` of this table's entries (its own, or a
  // SearchIndex's copy of its address), which must not be empty.
  bool FindSlotIn(const Slot* slots, size_t mask, std::string_view key, const TextProbe& probe,
                  size_t& slot) const {
    // A power of two of slots, at most half full: the search ends at a free one.
    assert(slots != nullptr && (mask & (mask + 1)) == 0 && 2 * size_ <= mask + 1);
    for (slot = probe.hash & mask;; slot = (slot + 1) & mask) {
      const Slot& candidate = slots[slot];
      if (candidate.entry == 0) return false;
      if (candidate.meta != probe.meta || candidate.word != probe.word) continue;
      if (probe.whollyInWord() || SameText(keyAt(candidate.entry), key)) return true;
    }
  }

  // The filter keeps two bits per text ever added since the last clear();
  // erasing leaves the bits set, so the filter never rules out a text that
  // is there.
  void addToFilter(std::string_view text) { filter_.add(TextProbe::FilterKeyOf(text)); }
  // The entry number of `key`, or kAbsent. The key's word serves the filter
  // and the probe alike.
  static constexpr size_t kAbsent = ~size_t{0};
  size_t positionOf(std::string_view key) const {
    const uint64_t word = TextProbe::WordOf(key);
    if (size_ <= kFilterEntries && !filter_.mayHold(TextProbe::FilterKeyOfWord(word, key.size()))) {
      return kAbsent;
    }
    size_t slot = 0;
    if (!findSlot(key, TextProbe(key, word), slot)) return kAbsent;
    return slots_[slot].entry - 1;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 8 : old.size() * 2, Slot{});
    for (const Slot& entry : old) {
      if (entry.entry == 0) continue;
      size_t slot = HashText(keyAt(entry.entry)) & mask();
      while (slots_[slot].entry != 0) slot = (slot + 1) & mask();
      slots_[slot] = entry;
    }
  }

  // Frees `slot` and moves later entries of its probe run back, so that every
  // entry stays reachable from its home slot without tombstones.
  void removeSlot(size_t slot) {
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask(); slots_[next].entry != 0; next = (next + 1) & mask()) {
      const size_t home = HashText(keyAt(slots_[next].entry)) & mask();
      // The entry may fill the hole when its home is not within (hole, next].
      const bool homeAfterHole =
          hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
      if (homeAfterHole) continue;
      slots_[hole] = slots_[next];
      hole = next;
    }
    slots_[hole] = Slot{};
  }

  void copyFrom(const TextTableBase& other) {
    for (const Element& element : other) {
      const Element copy = element;
      insertWith(KeyOf()(copy), [&] { return copy; });
    }
  }

  // A search reads the first three members, which come first in the object.
  TextFilter filter_{};
  std::vector<Slot> slots_;
  size_t size_ = 0;
  Entries entries_;
};

struct MapKeyOf {
  template <typename Pair>
  std::string_view operator()(const Pair& pair) const {
    return pair.first;
  }
};
struct SetKeyOf {
  std::string_view operator()(const std::string& text) const { return text; }
};

// Text to Value; the subset of std::unordered_map that the tables use, with
// searches by std::string_view that build no string.
template <typename Value>
class TextTable : public TextTableBase<std::pair<const std::string, Value>, MapKeyOf> {
  using Base = TextTableBase<std::pair<const std::string, Value>, MapKeyOf>;

 public:
  using key_type = std::string;
  using mapped_type = Value;
  using typename Base::iterator;

  TextTable() = default;
  TextTable(std::initializer_list<std::pair<const std::string, Value>> elements) {
    for (const auto& element : elements) insert(element);
  }

  template <typename... Args>
  std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args) {
    return this->insertWith(key, [&] {
      return std::pair<const std::string, Value>(
          std::piecewise_construct, std::forward_as_tuple(key),
          std::forward_as_tuple(std::forward<Args>(args)...));
    });
  }
  template <typename V>
  std::pair<iterator, bool> emplace(std::string_view key, V&& value) {
    return try_emplace(key, std::forward<V>(value));
  }
  std::pair<iterator, bool> insert(const std::pair<const std::string, Value>& element) {
    return try_emplace(element.first, element.second);
  }
  Value& operator[](std::string_view key) { return try_emplace(key).first->second; }
};

// A set of texts.
class TextSetTable : public TextTableBase<std::string, SetKeyOf> {
 public:
  using key_type = std::string;

  std::pair<iterator, bool> insert(std::string_view text) {
    return insertWith(text, [&] { return std::string(text); });
  }
  std::pair<iterator, bool> emplace(std::string_view text) { return insert(text); }
};

template <typename Value>
using TextMap = TextTable<Value>;
using TextSet = TextSetTable;

// Finds `key` without building a string.
template <typename Map>
auto FindTextPtr(Map& map, std::string_view key) -> decltype(&map.begin()->second) {
  auto* entry = map.findEntry(key);
  return entry == nullptr ? nullptr : &entry->second;
}

}  // namespace hrg
