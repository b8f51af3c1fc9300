#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/itemdigest.h"
#include "base/platform.h"
#include "records/knownitems.h"

namespace hrg {

template <typename Value>
struct KnownItemPlaces {
  static constexpr auto& kNames = KnownItemNames<Value>::kNames;
  static constexpr size_t kCount = std::size(kNames);
  static constexpr KnownItemTable<kCount> kTable = BuildKnownItemTable(kNames);

  // The known name's place, or kNotKnownItem; `digest` must be
  // ItemDigest(name). For a constant name the compiler computes it. A name of
  // up to 7 bytes is its digest; a longer one is compared with the known name
  // whose digest it shares.
  HRG_ALWAYS_INLINE static constexpr unsigned IndexOf(std::string_view name, uint64_t digest) {
    assert(digest == ItemDigest(name));
    if constexpr (kCount == 0) {
      return kNotKnownItem;
    } else {
      const unsigned known = kTable.place[(digest * kTable.multiplier) >> 56];
      if (known == kNotKnownItem || kTable.digests[known] != digest) return kNotKnownItem;
      if (name.size() >= 8 && !SameShortName(name, kNames[known])) return kNotKnownItem;
      return known;
    }
  }
};

// Named values of one kind, for DataRecord.
//
// A record holds tens of items with short names, read and created over and
// over while a request is processed. Values live in blocks that are never
// moved or freed before the store is destroyed, so a reference to a value
// stays valid while other items are created (and across a move of the whole
// store, which takes the blocks along). Items are kept in the order they
// were created.
//
// The names the grouping steps use most (KnownItemNames) have fixed places:
// an array of one pointer per known name, which a constant name reaches at
// an offset the compiler computes, with no search. Every other name is found
// by its 64-bit digest in an open-addressing table; the name itself is
// compared only when the digests match.
//
// One allocation serves a block: its values with their names, the table and
// the list that keeps their order (and, in the first block, the known
// names' places). A store that stays empty allocates nothing.
template <typename Value>
class ItemStore {
 public:
  ItemStore() = default;
  ItemStore(const ItemStore& other) { copyFrom(other); }
  ItemStore(ItemStore&& other) noexcept { swap(other); }
  ItemStore& operator=(const ItemStore& other) {
    if (this != &other) {
      ItemStore copy(other);
      swap(copy);
    }
    return *this;
  }
  ItemStore& operator=(ItemStore&& other) noexcept {
    if (this != &other) {
      ItemStore taken(std::move(other));
      swap(taken);
    }
    return *this;
  }
  ~ItemStore() { release(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The digest under which `name` is filed. Inlined where the name is a
  // constant, the compiler computes it; callers may also compute it once for
  // several searches.
  static constexpr uint64_t DigestOf(std::string_view name) { return ItemDigest(name); }

  const Value* find(std::string_view name) const { return find(name, DigestOf(name)); }
  Value* find(std::string_view name) { return find(name, DigestOf(name)); }
  // `digest` must be DigestOf(name).
  HRG_ALWAYS_INLINE const Value* find(std::string_view name, uint64_t digest) const {
    assert(digest == DigestOf(name));
    if (const unsigned known = KnownIndex(name, digest); known != kNotKnown) {
      const Entry* entry = known_[known];
      return entry ? &entry->value : nullptr;
    }
    return findHashed(name, digest);
  }
  HRG_ALWAYS_INLINE Value* find(std::string_view name, uint64_t digest) {
    return const_cast<Value*>(std::as_const(*this).find(name, digest));
  }

  // The value of `name`, created empty when absent.
  Value& access(std::string_view name) { return access(name, DigestOf(name)); }
  HRG_ALWAYS_INLINE Value& access(std::string_view name, uint64_t digest) {
    assert(digest == DigestOf(name));
    if (const unsigned known = KnownIndex(name, digest); known != kNotKnown) {
      if (Entry* entry = known_[known]) return entry->value;
      return addKnown(known, name, digest);
    }
    return accessHashed(name, digest);
  }

  // Sets the value only when `name` is absent; returns whether it did.
  template <typename Source>
  bool insert(std::string_view name, const Source& value) {
    return insert(name, DigestOf(name), value);
  }
  template <typename Source>
  HRG_ALWAYS_INLINE bool insert(std::string_view name, uint64_t digest, const Source& value) {
    assert(digest == DigestOf(name));
    if (const unsigned known = KnownIndex(name, digest); known != kNotKnown) {
      if (known_[known]) return false;
      insertKnown(known, name, digest, value);
      return true;
    }
    return insertHashed(name, digest, value);
  }

  // Removes `name`; returns whether it was present. Its place is emptied but
  // not reused, so the other values keep their places.
  bool erase(std::string_view name) {
    const uint64_t digest = DigestOf(name);
    const unsigned known = KnownIndex(name, digest);
    Entry* entry = known != kNotKnown ? known_[known] : locate(name, digest);
    if (!entry) return false;
    Slot* last = order_ + size_;
    Slot* position = order_;
    while (position->entry != entry) ++position;
    std::move(position + 1, last, position);
    --size_;
    entry->name.clear();
    entry->value = Value();
    if (known != kNotKnown) {
      ownedKnown_[known] = nullptr;
    } else {
      --hashed_;
      rebuildTable(mask_ + 1);
    }
    return true;
  }

  // Makes room for `count` more items without further allocation.
  void reserve(size_t count) {
    if (static_cast<size_t>(end_ - next_) < count) grow(count);
  }

  // Calls visit(name, value) for every item, in the order of creation.
  template <typename Visit>
  void forEach(Visit&& visit) const {
    for (size_t i = 0; i < size_; ++i) {
      visit(order_[i].entry->name.view(), std::as_const(order_[i].entry->value));
    }
  }

 private:
  using Known = KnownItemPlaces<Value>;
  static constexpr unsigned kNotKnown = kNotKnownItem;
  static constexpr size_t kKnownCount = Known::kCount;
  HRG_ALWAYS_INLINE static constexpr unsigned KnownIndex(std::string_view name, uint64_t digest) {
    return Known::IndexOf(name, digest);
  }

  // An item's name, held in place up to kInline bytes (every name the
  // system uses), on the heap beyond.
  class Name {
   public:
    Name() = default;
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;
    ~Name() { clear(); }

    // Names every item gets are copied inline with a few overlapping moves
    // (no call); longer ones go to the heap out of line.
    void assign(std::string_view name) {
      clear();
      assignFresh(name);
    }
    // assign for a name that holds nothing yet.
    void assignFresh(std::string_view name) {
      assert(size_ == 0);
      if (name.size() > kInline) return assignLong(name);
      assignInline(name);
    }
    // assign for a name that holds nothing yet, of at most kInline bytes.
    void assignInline(std::string_view name) {
      assert(size_ == 0 && name.size() <= kInline);
      const size_t size = name.size();
      const char* bytes = name.data();
      if (size >= 8) {
        Move(bytes_, bytes, 8);
        Move(bytes_ + size / 2 - 4, bytes + size / 2 - 4, 8);
        Move(bytes_ + size - 8, bytes + size - 8, 8);
      } else if (size >= 4) {
        Move(bytes_, bytes, 4);
        Move(bytes_ + size - 4, bytes + size - 4, 4);
      } else if (size > 0) {
        bytes_[0] = bytes[0];
        bytes_[size / 2] = bytes[size / 2];
        bytes_[size - 1] = bytes[size - 1];
      }
      size_ = static_cast<uint32_t>(size);
    }
    void clear() {
      if (size_ > kInline) delete[] heap();
      size_ = 0;
    }
    std::string_view view() const { return {size_ > kInline ? heap() : bytes_, size_}; }

    static constexpr size_t kInline = 20;

    // Whether the name equals `name`, of 8 to kInline bytes: such a name is
    // held in place.
    bool equalsInline(std::string_view name) const {
      assert(name.size() >= 8 && name.size() <= kInline);
      static_assert(kInline <= kMaxShortNameBytes);
      return SameShortName({bytes_, size_}, name);
    }

   private:
    // A fixed-size copy, which the compiler turns into one load and store.
    static void Move(char* target, const char* source, size_t count) {
      if (count == 8) {
        uint64_t value;
        std::memcpy(&value, source, 8);
        std::memcpy(target, &value, 8);
      } else {
        uint32_t value;
        std::memcpy(&value, source, 4);
        std::memcpy(target, &value, 4);
      }
    }
    HRG_NOINLINE void assignLong(std::string_view name) {
      char* data = new char[name.size()];
      std::memcpy(data, name.data(), name.size());
      std::memcpy(bytes_, &data, sizeof data);
      size_ = static_cast<uint32_t>(name.size());
    }
    char* heap() const {
      char* data;
      std::memcpy(&data, bytes_, sizeof data);
      return data;
    }
    uint32_t size_ = 0;
    char bytes_[kInline];
  };

  struct Entry {
    Value value;
    Name name;
  };
  // A table slot, free while entry is null; also an item of the order list.
  struct Slot {
    uint64_t digest;
    Entry* entry;
  };
  // Heads an allocation; the entries follow it, then (see grow) the table
  // and the order of the items.
  struct Block {
    Block* previous;
    size_t built;
    Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
  };
  static_assert(alignof(Entry) <= alignof(Block) && alignof(Slot) <= alignof(Entry));

  // Most records end with fewer items (admitted-care episodes with 25 to 40);
  // a larger first block costs the small records of other modes more.
  static constexpr size_t kFirstBlock = 32;
  // The smallest table, which spares a record of up to 16 items a rebuild.
  static constexpr size_t kMinSlots = 32;

  // The table's first slot for a digest: the top bits of its product with
  // an odd constant, which depend on every bit of it (short names' digests
  // are their bytes, so they must be mixed).
  size_t slotOf(uint64_t digest) const {
    return static_cast<size_t>((digest * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  // Names of up to 7 bytes are told apart by their digests; longer ones are
  // compared once the digests match. The search makes no call, so it needs
  // no saved registers; names longer than any the system uses continue in
  // locateLong.
  Entry* locate(std::string_view name, uint64_t digest) const {
    if (!table_) return nullptr;
    for (size_t slot = slotOf(digest);; slot = (slot + 1) & mask_) {
      const Slot& held = table_[slot];
      if (!held.entry) return nullptr;
      if (held.digest != digest) continue;
      if (name.size() < 8) return held.entry;
      if (name.size() > Name::kInline) return locateLong(name, digest, slot);
      if (held.entry->name.equalsInline(name)) return held.entry;
    }
  }

  // The searches of names that have no fixed place.
  HRG_NOINLINE const Value* findHashed(std::string_view name, uint64_t digest) const {
    const Entry* entry = locate(name, digest);
    return entry ? &entry->value : nullptr;
  }
  HRG_NOINLINE Value& accessHashed(std::string_view name, uint64_t digest) {
    if (Entry* entry = locate(name, digest)) return entry->value;
    return add(name, digest);
  }
  // The tail of insert for a known name that is absent. Out of line: inlined
  // into its callers, the value's copy makes GCC 12 warn (-Wrestrict) of an
  // overlap that cannot occur, the item being new.
  template <typename Source>
  HRG_NOINLINE void insertKnown(unsigned known, std::string_view name, uint64_t digest,
                                const Source& value) {
    addKnown(known, name, digest) = value;
  }
  template <typename Source>
  HRG_NOINLINE bool insertHashed(std::string_view name, uint64_t digest, const Source& value) {
    if (locate(name, digest)) return false;
    add(name, digest) = value;
    return true;
  }

  // locate for a name held on the heap, from the slot reached.
  HRG_NOINLINE Entry* locateLong(std::string_view name, uint64_t digest, size_t slot) const {
    for (;; slot = (slot + 1) & mask_) {
      const Slot& held = table_[slot];
      if (!held.entry) return nullptr;
      if (held.digest == digest && held.entry->name.view() == name) return held.entry;
    }
  }

  void place(uint64_t digest, Entry* entry) {
    // The table is at most half full, so the search below ends.
    assert(table_ != nullptr && 2 * hashed_ <= mask_ + 1);
    size_t slot = slotOf(digest);
    while (table_[slot].entry) slot = (slot + 1) & mask_;
    table_[slot] = Slot{digest, entry};
  }

  // Rebuilds the table in `slots` slots of the room the block holds for it.
  HRG_NOINLINE void rebuildTable(size_t slots) {
    assert(std::has_single_bit(slots) && 2 * hashed_ <= slots);
    mask_ = slots - 1;
    shift_ = static_cast<unsigned>(64 - std::countr_zero(slots));
    std::memset(static_cast<void*>(table_), 0, slots * sizeof(Slot));
    for (size_t i = 0; i < size_; ++i) {
      const Slot& item = order_[i];
      if (KnownIndex(item.entry->name.view(), item.digest) == kNotKnown) {
        place(item.digest, item.entry);
      }
    }
  }

  // A power of two that keeps the table at most half full.
  static size_t SlotCountFor(size_t count) {
    size_t slots = kMinSlots;
    while (slots < 2 * count) slots *= 2;
    return slots;
  }

  // Starts a block with room for `count` more entries. The block also holds
  // room for a table and an order list for every item the store can then
  // hold, which replace those of the previous block (left unused until the
  // store dies): the items stay where they are, only the index over them is
  // rebuilt. The known names' places stay in the first block.
  HRG_NOINLINE void grow(size_t count) {
    const size_t capacity = size_ + count;
    const size_t slotRoom = SlotCountFor(hashed_ + count);
    // The first block also holds the known names' places.
    const size_t knownRoom = blocks_ == nullptr ? kKnownCount : 0;
    const size_t bytes = sizeof(Block) + count * sizeof(Entry) +
                         (slotRoom + capacity) * sizeof(Slot) + knownRoom * sizeof(Entry*);
    Block* block = static_cast<Block*>(::operator new(bytes));
    block->previous = blocks_;
    block->built = 0;
    Slot* table = reinterpret_cast<Slot*>(block->entries() + count);
    Slot* order = table + slotRoom;
    std::copy(order_, order_ + size_, order);
    if (knownRoom > 0) {
      ownedKnown_ = reinterpret_cast<Entry**>(order + capacity);
      std::fill_n(ownedKnown_, knownRoom, nullptr);
      known_ = ownedKnown_;
    }
    blocks_ = block;
    next_ = block->entries();
    end_ = next_ + count;
    table_ = table;
    order_ = order;
    // The table takes its whole room at once: clearing it costs less than
    // rebuilding it as the items come.
    rebuildTable(slotRoom);
  }

  // Each further block doubles the room, so a large record needs few blocks.
  size_t growth() const { return size_ < kFirstBlock ? kFirstBlock : size_; }

  // Creates an entry at the end of the order; `assignName` writes its name.
  template <typename AssignName>
  Entry* newEntry(uint64_t digest, AssignName&& assignName) {
    if (next_ == end_) [[unlikely]] {
      grow(growth());
    }
    // Default-initialised: the name bytes are written by assignName.
    Entry* entry = ::new (static_cast<void*>(next_)) Entry;
    ++next_;
    ++blocks_->built;
    // The newest block's entries are built from its start, in order.
    assert(blocks_->entries() + blocks_->built == next_ && next_ <= end_);
    assignName(entry->name);
    order_[size_++] = Slot{digest, entry};
    return entry;
  }

  // Creates a known item in its place. A known name is held in place, so
  // that this makes no call but to start a block.
  HRG_NOINLINE Value& addKnown(unsigned known, std::string_view name, uint64_t digest) {
    static_assert(Name::kInline >= kMaxKnownNameBytes);
    Entry* entry = newEntry(digest, [name](Name& held) { held.assignInline(name); });
    ownedKnown_[known] = entry;
    return entry->value;
  }

  // Creates the item and returns its value (the tail of access).
  Value& add(std::string_view name, uint64_t digest) {
    Entry* entry = newEntry(digest, [name](Name& held) { held.assignFresh(name); });
    ++hashed_;
    if (2 * hashed_ > mask_ + 1) {
      rebuildTable(2 * (mask_ + 1));
    } else {
      place(digest, entry);
    }
    return entry->value;
  }

  // A deep copy, compacted into one block.
  void copyFrom(const ItemStore& other) {
    if (other.empty()) return;
    reserve(other.size_);
    for (size_t i = 0; i < other.size_; ++i) {
      const Entry& source = *other.order_[i].entry;
      access(source.name.view(), other.order_[i].digest) = source.value;
    }
  }

  void release() noexcept {
    for (Block* block = blocks_; block;) {
      Block* previous = block->previous;
      std::destroy(block->entries(), block->entries() + block->built);
      ::operator delete(block);
      block = previous;
    }
  }

  void swap(ItemStore& other) noexcept {
    std::swap(blocks_, other.blocks_);
    std::swap(next_, other.next_);
    std::swap(end_, other.end_);
    std::swap(table_, other.table_);
    std::swap(order_, other.order_);
    std::swap(mask_, other.mask_);
    std::swap(shift_, other.shift_);
    std::swap(size_, other.size_);
    std::swap(hashed_, other.hashed_);
    std::swap(known_, other.known_);
    std::swap(ownedKnown_, other.ownedKnown_);
  }

  // The newest block; each links to the one before.
  Block* blocks_ = nullptr;
  // Unbuilt room in the newest block.
  Entry* next_ = nullptr;
  Entry* end_ = nullptr;
  // Null while the store never held an item, else a power of two in size.
  Slot* table_ = nullptr;
  // The items in the order of creation.
  Slot* order_ = nullptr;
  size_t mask_ = 0;
  unsigned shift_ = 63;
  size_t size_ = 0;
  // Items held in the table (those without a fixed place).
  size_t hashed_ = 0;
  // The known names' places: a shared array of null pointers until the
  // first block holds the store's own (ownedKnown_, null before).
  static constexpr std::array<Entry*, kKnownCount == 0 ? 1 : kKnownCount> kNoKnown{};
  Entry* const* known_ = kNoKnown.data();
  Entry** ownedKnown_ = nullptr;
};

}  // namespace hrg
