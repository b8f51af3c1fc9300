#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/prefetch.h"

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
inline uint64_t HashFold(uint64_t a, uint64_t b) noexcept {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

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

// A sequence that never moves its elements: they live in chunks of 4, 8, 16,
// 32, ... elements, so that element i is found with a bit count and a shift
// and adding one never relocates another. The chunk pointers are held in
// place (40 chunks hold more elements than memory can), which saves a
// dependent load on every search of a large table.
template <typename T>
class StableChunks {
  static constexpr unsigned kFirstChunkBits = 2;
  static constexpr size_t kMaxChunks = 40;

 public:
  size_t size() const { return size_; }

  T& operator[](size_t index) { return *place(index); }
  const T& operator[](size_t index) const { return *place(index); }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    const Where where = WhereOf(size_);
    if (where.chunk == chunkCount_) {
      if (chunkCount_ == kMaxChunks) throw std::length_error("table too large");
      chunks_[chunkCount_] = std::allocator<T>().allocate(ChunkSize(chunkCount_));
      ++chunkCount_;
    }
    T* element = chunks_[where.chunk] + where.offset;
    std::construct_at(element, std::forward<Args>(args)...);
    ++size_;
    return *element;
  }

  void clear() {
    for (size_t index = 0; index < size_; ++index) std::destroy_at(place(index));
    for (size_t chunk = 0; chunk < chunkCount_; ++chunk) {
      std::allocator<T>().deallocate(chunks_[chunk], ChunkSize(chunk));
    }
    chunkCount_ = 0;
    size_ = 0;
  }

  void swap(StableChunks& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(chunkCount_, other.chunkCount_);
    std::swap(size_, other.size_);
  }

  StableChunks() = default;
  StableChunks(const StableChunks&) = delete;
  StableChunks& operator=(const StableChunks&) = delete;
  ~StableChunks() { clear(); }

 private:
  struct Where {
    size_t chunk;
    size_t offset;
  };
  static size_t ChunkSize(size_t chunk) { return size_t{1} << (chunk + kFirstChunkBits); }
  static Where WhereOf(size_t index) {
    const size_t shifted = index + (size_t{1} << kFirstChunkBits);
    const size_t chunk = std::bit_width(shifted) - 1 - kFirstChunkBits;
    return {chunk, shifted - ChunkSize(chunk)};
  }
  T* place(size_t index) const {
    const Where where = WhereOf(index);
    return chunks_[where.chunk] + where.offset;
  }

  std::array<T*, kMaxChunks> chunks_{};
  size_t chunkCount_ = 0;
  size_t size_ = 0;
};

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
  // See the filter below.
  static constexpr size_t kFilterBits = 512;
  static constexpr size_t kFilterEntries = 128;
  struct Slot {
    uint64_t word = 0;
    uint32_t meta = 0;
    uint32_t entry = 0;  // entry number + 1; 0: the slot is free
  };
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

  // A copy of what a search reads from the table object before it reads a
  // slot: the filter, the index's address and size. An object that holds one
  // next to its other data searches the table without first loading the
  // table's own line. It answers as the table does until the table is added
  // to, cleared or moved from, which may move or free what it points to: take
  // it once the table is complete and in its place. One not bound to a table
  // answers nothing.
  class SearchIndex {
   public:
    SearchIndex() = default;
    bool bound() const { return table_ != nullptr; }
    // The entry of `key`, or null (always null when not bound). The filter
    // test, where most searches end, is inlined into the caller's loop.
    [[gnu::always_inline]] const Element* findEntry(std::string_view key) const {
      const uint64_t word = TextProbe::WordOf(key);
      return mayHold(key, word) ? findInIndex(key, word) : nullptr;
    }

    // Whether `key` is in the table (always false when not bound). A search
    // for membership only ends at the slot: the entry's address, which
    // findEntry reads from the table object (most often a line of its own,
    // as cold as the slot), is not needed.
    [[gnu::always_inline]] bool contains(std::string_view key) const {
      const uint64_t word = TextProbe::WordOf(key);
      return mayHold(key, word) && inIndex(key, word);
    }

   private:
    friend class TextTableBase;
    // False when the filter rules `key` out (`word` is its word).
    [[gnu::always_inline]] bool mayHold(std::string_view key, uint64_t word) const {
      return !filtered_ || FilterHas(filter_, TextProbe::FilterKeyOfWord(word, key.size()));
    }
    // The slot of `key` in the index, when it is there.
    [[gnu::always_inline]] bool slotOf(std::string_view key, uint64_t word, size_t& slot) const {
      return slots_ != nullptr &&
             table_->FindSlotIn(slots_, mask_, key, TextProbe(key, word), slot);
    }
    [[gnu::noinline]] bool inIndex(std::string_view key, uint64_t word) const {
      size_t slot = 0;
      return slotOf(key, word, slot);
    }
    [[gnu::noinline]] const Element* findInIndex(std::string_view key, uint64_t word) const {
      size_t slot = 0;
      if (!slotOf(key, word, slot)) return nullptr;
      return &*table_->entries_[slots_[slot].entry - 1];
    }

    std::array<uint64_t, kFilterBits / 64> filter_{};
    const Slot* slots_ = nullptr;  // null: the table had no index
    size_t mask_ = 0;
    bool filtered_ = false;
    const TextTableBase* table_ = nullptr;
  };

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
    filter_ = {};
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

  std::string_view keyAt(uint32_t entry) const { return KeyOf()(*entries_[entry - 1]); }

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
    for (slot = probe.hash & mask;; slot = (slot + 1) & mask) {
      const Slot& candidate = slots[slot];
      if (candidate.entry == 0) return false;
      if (candidate.meta != probe.meta || candidate.word != probe.word) continue;
      if (probe.whollyInWord() || SameText(keyAt(candidate.entry), key)) return true;
    }
  }

  // The filter sets two bits per text ever added since the last clear(); a
  // text whose two bits are not both set is absent. Erasing leaves the bits
  // set, so the filter never rules out a text that is there. With two bits
  // per text, a list of 30 codes lets about one absent code in a hundred
  // through. Past kFilterEntries texts too many bits are set for the filter
  // to pay, and searches go straight to the index.
  //
  // The bits come from one multiply of the text's word and length rather than
  // from the table's hash: a search tests the filter before it makes the
  // probe, and most searches end there. Texts longer than the word that share
  // their first 8 bytes and length share their bits, which costs only a
  // search of the index (TextProbe::FilterKeyOf).
  static size_t FilterBit(uint64_t filterKey, unsigned which) {
    return static_cast<size_t>(filterKey >> (64 - 9 - 9 * which)) & (kFilterBits - 1);
  }
  void addToFilter(std::string_view text) {
    const uint64_t filterKey = TextProbe::FilterKeyOf(text);
    for (unsigned which = 0; which < 2; ++which) {
      const size_t bit = FilterBit(filterKey, which);
      filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
  }
  static bool FilterHas(const std::array<uint64_t, kFilterBits / 64>& filter, uint64_t filterKey) {
    const size_t first = FilterBit(filterKey, 0);
    const size_t second = FilterBit(filterKey, 1);
    return ((filter[first >> 6] >> (first & 63)) & (filter[second >> 6] >> (second & 63)) & 1) != 0;
  }
  // The entry number of `key`, or kAbsent. The key's word serves the filter
  // and the probe alike.
  static constexpr size_t kAbsent = ~size_t{0};
  size_t positionOf(std::string_view key) const {
    const uint64_t word = TextProbe::WordOf(key);
    if (size_ <= kFilterEntries &&
        !FilterHas(filter_, TextProbe::FilterKeyOfWord(word, key.size()))) {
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
  std::array<uint64_t, kFilterBits / 64> filter_{};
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
