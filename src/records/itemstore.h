#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hrg {

// Named values of one kind, for DataRecord.
//
// A record holds tens of items with short names, read and created over and
// over while a request is processed. Values live in chunks that are never
// moved or freed before the store is destroyed, so a reference to a value
// stays valid while other items are created (and across a move of the whole
// store, which takes the chunks along). Every name has a 64-bit digest (names
// of up to 7 bytes are their own digest); the name itself is compared only
// when the digests match. A few items are found by a scan of the key list,
// more through a small open-addressing table over it. Items are kept in
// the order they were created.
template <typename Value>
class ItemStore {
 public:
  ItemStore() = default;
  ItemStore(const ItemStore& other) { copyFrom(other); }
  ItemStore(ItemStore&& other) noexcept { takeFrom(other); }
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
  ~ItemStore() = default;

  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }

  const Value* find(std::string_view name) const {
    const size_t index = locate(name, DigestOf(name));
    return index == kAbsent ? nullptr : &keys_[index].entry->value;
  }
  Value* find(std::string_view name) {
    const size_t index = locate(name, DigestOf(name));
    return index == kAbsent ? nullptr : &keys_[index].entry->value;
  }

  // The value of `name`, created empty when absent.
  Value& access(std::string_view name) {
    const uint64_t digest = DigestOf(name);
    const size_t index = locate(name, digest);
    if (index != kAbsent) return keys_[index].entry->value;
    return add(name, digest).value;
  }

  // Sets the value only when `name` is absent; returns whether it did.
  template <typename Source>
  bool insert(std::string_view name, const Source& value) {
    const uint64_t digest = DigestOf(name);
    if (locate(name, digest) != kAbsent) return false;
    add(name, digest).value = value;
    return true;
  }

  // Removes `name`; returns whether it was present. Its slot is emptied but not
  // reused, so the other values keep their places.
  bool erase(std::string_view name) {
    const size_t index = locate(name, DigestOf(name));
    if (index == kAbsent) return false;
    Entry* entry = keys_[index].entry;
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
    entry->name = std::string();
    entry->value = Value();
    if (!slots_.empty()) rebuildSlots(slots_.size());
    return true;
  }

  // Makes room for `count` more items without further allocation.
  void reserve(size_t count) {
    keys_.reserve(keys_.size() + count);
    if (static_cast<size_t>(end_ - next_) < count) startChunk(count);
    const size_t total = size() + count;
    if (total > kScanLimit && 2 * total > slots_.size()) rebuildSlots(SlotCountFor(total));
  }

  // Calls visit(name, value) for every item, in the order of creation.
  template <typename Visit>
  void forEach(Visit&& visit) const {
    for (const Key& key : keys_) visit(std::string_view(key.entry->name), key.entry->value);
  }

 private:
  struct Entry {
    std::string name;
    Value value;
  };
  struct Key {
    uint64_t digest;
    Entry* entry;
  };

  static constexpr size_t kFirstChunk = 16;
  // Up to this many items a scan is as fast as the table.
  static constexpr size_t kScanLimit = 8;
  static constexpr size_t kMinSlots = 32;
  static constexpr size_t kAbsent = static_cast<size_t>(-1);

  static uint64_t Load64(const char* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  static uint64_t Load32(const char* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  // A name of up to 7 bytes is encoded exactly: its bytes in the low 56 bits
  // (short names overlap their bytes, which the length makes unambiguous) and
  // its length in the top byte. Longer names hash their first and last 8 bytes
  // and length, with the top bit set so that they never meet a short name.
  static uint64_t DigestOf(std::string_view name) {
    const char* bytes = name.data();
    const uint64_t size = name.size();
    if (size >= 8) {
      const uint64_t mixed =
          (Load64(bytes) ^ (Load64(bytes + size - 8) >> 7) ^ size) * 0x9E3779B97F4A7C15ull;
      return (mixed ^ (mixed >> 29)) | (uint64_t{1} << 63);
    }
    const uint64_t length = size << 56;
    if (size >= 4) return length | Load32(bytes) | ((Load32(bytes + size - 4) >> 8) << 32);
    if (size == 0) return 0;
    const auto byte = [bytes](uint64_t i) {
      return uint64_t{static_cast<unsigned char>(bytes[i])};
    };
    return length | byte(0) | (byte(size / 2) << 8) | (byte(size - 1) << 16);
  }

  // Whether a long name (8 bytes or more) equals the entry's name.
  static bool SameLongName(const std::string& stored, std::string_view name) {
    const size_t size = name.size();
    if (stored.size() != size) return false;
    if (size > 16) return std::memcmp(stored.data(), name.data(), size) == 0;
    return Load64(stored.data()) == Load64(name.data()) &&
           Load64(stored.data() + size - 8) == Load64(name.data() + size - 8);
  }

  static bool Names(const Key& key, std::string_view name, uint64_t digest) {
    return key.digest == digest && (name.size() < 8 || SameLongName(key.entry->name, name));
  }

  size_t locate(std::string_view name, uint64_t digest) const {
    if (slots_.empty()) {
      const size_t count = keys_.size();
      for (size_t i = 0; i < count; ++i) {
        if (Names(keys_[i], name, digest)) return i;
      }
      return kAbsent;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t slot = SlotOf(digest, mask);; slot = (slot + 1) & mask) {
      const uint32_t held = slots_[slot];
      if (held == 0) return kAbsent;
      if (Names(keys_[held - 1], name, digest)) return held - 1;
    }
  }

  // The table's first slot for a digest; short names' digests are their
  // bytes, so they are mixed first.
  static size_t SlotOf(uint64_t digest, size_t mask) {
    return static_cast<size_t>((digest * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  }

  // A power of two that keeps the table at most half full.
  static size_t SlotCountFor(size_t count) {
    size_t slots = kMinSlots;
    while (slots < 2 * count) slots *= 2;
    return slots;
  }

  // Slots hold an item's index plus one, 0 when free.
  void placeSlot(size_t index) {
    const size_t mask = slots_.size() - 1;
    size_t slot = SlotOf(keys_[index].digest, mask);
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<uint32_t>(index + 1);
  }

  void rebuildSlots(size_t slotCount) {
    slots_.assign(slotCount, 0);
    for (size_t i = 0; i < keys_.size(); ++i) placeSlot(i);
  }

  // Keeps the table in step after an item was appended.
  void indexLast() {
    const size_t count = size();
    if (2 * count > slots_.size()) {
      if (count > kScanLimit) rebuildSlots(SlotCountFor(count));
      return;
    }
    placeSlot(count - 1);
  }

  // Room for entries that are built only when an item takes them: most of a
  // chunk's room usually stays unused, and building and destroying it for
  // every record cost more than the items themselves.
  class Chunk {
   public:
    Chunk() = default;
    explicit Chunk(size_t capacity)
        : data_(std::allocator<Entry>().allocate(capacity)), capacity_(capacity) {}
    Chunk(Chunk&& other) noexcept { swap(other); }
    Chunk& operator=(Chunk&& other) noexcept {
      Chunk taken(std::move(other));
      swap(taken);
      return *this;
    }
    ~Chunk() { reset(); }

    explicit operator bool() const { return data_ != nullptr; }
    Entry* data() const { return data_; }
    // Builds the next entry; the caller checked that there is room.
    Entry& build() { return *std::construct_at(data_ + built_++); }
    void reset() {
      if (!data_) return;
      std::destroy(data_, data_ + built_);
      std::allocator<Entry>().deallocate(data_, capacity_);
      data_ = nullptr;
      capacity_ = 0;
      built_ = 0;
    }
    void swap(Chunk& other) noexcept {
      std::swap(data_, other.data_);
      std::swap(capacity_, other.capacity_);
      std::swap(built_, other.built_);
    }

   private:
    Entry* data_ = nullptr;
    size_t capacity_ = 0;
    size_t built_ = 0;
  };

  // Most records need one chunk, held without a list of chunks.
  void startChunk(size_t count) {
    Chunk chunk(count);
    next_ = chunk.data();
    end_ = next_ + count;
    if (!firstChunk_) {
      firstChunk_ = std::move(chunk);
    } else {
      moreChunks_.push_back(std::move(chunk));
    }
  }
  Chunk& currentChunk() { return moreChunks_.empty() ? firstChunk_ : moreChunks_.back(); }

  // Each further chunk doubles the room, so a large record needs few chunks.
  size_t grownChunk() const { return size() < kFirstChunk ? kFirstChunk : 2 * size(); }

  Entry& add(std::string_view name, uint64_t digest) {
    if (next_ == end_) startChunk(grownChunk());
    if (keys_.capacity() == 0) keys_.reserve(kFirstChunk);
    Entry& entry = currentChunk().build();
    entry.name.assign(name.data(), name.size());
    keys_.push_back(Key{digest, &entry});
    ++next_;
    indexLast();
    return entry;
  }

  // A deep copy, compacted into one chunk.
  void copyFrom(const ItemStore& other) {
    if (other.empty()) return;
    reserve(other.size());
    for (const Key& key : other.keys_) add(key.entry->name, key.digest).value = key.entry->value;
  }

  void takeFrom(ItemStore& other) noexcept {
    swap(other);
    other.keys_.clear();
    other.slots_.clear();
    other.firstChunk_.reset();
    other.moreChunks_.clear();
    other.next_ = nullptr;
    other.end_ = nullptr;
  }

  void swap(ItemStore& other) noexcept {
    keys_.swap(other.keys_);
    slots_.swap(other.slots_);
    firstChunk_.swap(other.firstChunk_);
    moreChunks_.swap(other.moreChunks_);
    std::swap(next_, other.next_);
    std::swap(end_, other.end_);
  }

  // In the order of creation.
  std::vector<Key> keys_;
  // Empty while a scan serves (few items), else a power of two in size.
  std::vector<uint32_t> slots_;
  Chunk firstChunk_;
  std::vector<Chunk> moreChunks_;
  Entry* next_ = nullptr;
  Entry* end_ = nullptr;
};

}  // namespace hrg
