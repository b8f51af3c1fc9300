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
// store, which takes the chunks along). Names are found by a linear scan of a
// compact key list: the name's length and a 64-bit digest of its bytes (the
// bytes themselves for names of up to 8 bytes), the full name compared only on
// a match. Items are kept in the order they were created.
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
    const Entry* entry = locate(name, DigestOf(name));
    return entry ? &entry->value : nullptr;
  }
  Value* find(std::string_view name) {
    Entry* entry = locate(name, DigestOf(name));
    return entry ? &entry->value : nullptr;
  }

  // The value of `name`, created empty when absent.
  Value& access(std::string_view name) {
    const uint64_t digest = DigestOf(name);
    if (Entry* entry = locate(name, digest)) return entry->value;
    return add(name, digest).value;
  }

  // Sets the value only when `name` is absent; returns whether it did.
  template <typename Source>
  bool insert(std::string_view name, const Source& value) {
    const uint64_t digest = DigestOf(name);
    if (locate(name, digest)) return false;
    add(name, digest).value = value;
    return true;
  }

  // Removes `name`; returns whether it was present. Its slot is emptied but not
  // reused, so the other values keep their places.
  bool erase(std::string_view name) {
    const uint64_t digest = DigestOf(name);
    for (auto key = keys_.begin(); key != keys_.end(); ++key) {
      if (!Matches(*key, name, digest)) continue;
      Entry* entry = key->entry;
      keys_.erase(key);
      entry->name = std::string();
      entry->value = Value();
      return true;
    }
    return false;
  }

  // Makes room for `count` more items without further allocation.
  void reserve(size_t count) {
    keys_.reserve(keys_.size() + count);
    if (static_cast<size_t>(end_ - next_) < count) startChunk(count);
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
    size_t size;
    Entry* entry;
  };

  static constexpr size_t kFirstChunk = 16;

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

  // Up to 8 bytes the digest is the bytes themselves (with the length it
  // tells names apart exactly); longer names mix their first and last 8.
  static uint64_t DigestOf(std::string_view name) {
    const char* bytes = name.data();
    const size_t size = name.size();
    if (size > 8) return Load64(bytes) ^ (Load64(bytes + size - 8) * 0x9E3779B97F4A7C15ull);
    if (size == 8) return Load64(bytes);
    if (size >= 4) return Load32(bytes) | (Load32(bytes + size - 4) << 32);
    if (size == 0) return 0;
    const auto byte = [bytes](size_t i) { return uint64_t{static_cast<unsigned char>(bytes[i])}; };
    return byte(0) | (byte(size / 2) << 8) | (byte(size - 1) << 16);
  }

  static bool Matches(const Key& key, std::string_view name, uint64_t digest) {
    if (key.digest != digest || key.size != name.size()) return false;
    return name.size() <= 8 || std::memcmp(key.entry->name.data(), name.data(), name.size()) == 0;
  }

  Entry* locate(std::string_view name, uint64_t digest) const {
    for (const Key& key : keys_) {
      if (Matches(key, name, digest)) return key.entry;
    }
    return nullptr;
  }

  void startChunk(size_t count) {
    chunks_.push_back(std::make_unique<Entry[]>(count));
    next_ = chunks_.back().get();
    end_ = next_ + count;
  }

  // Each further chunk doubles the room, so a large record needs few chunks.
  size_t GrownChunk() const { return keys_.size() < kFirstChunk ? kFirstChunk : 2 * keys_.size(); }

  Entry& add(std::string_view name, uint64_t digest) {
    if (next_ == end_) startChunk(chunks_.empty() ? kFirstChunk : GrownChunk());
    if (keys_.capacity() == 0) keys_.reserve(kFirstChunk);
    Entry& entry = *next_;
    entry.name.assign(name.data(), name.size());
    keys_.push_back(Key{digest, name.size(), &entry});
    ++next_;
    return entry;
  }

  // A deep copy, compacted into one chunk.
  void copyFrom(const ItemStore& other) {
    if (other.keys_.empty()) return;
    reserve(other.keys_.size());
    for (const Key& key : other.keys_) add(key.entry->name, key.digest).value = key.entry->value;
  }

  void takeFrom(ItemStore& other) noexcept {
    keys_ = std::move(other.keys_);
    chunks_ = std::move(other.chunks_);
    next_ = std::exchange(other.next_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    other.keys_.clear();
    other.chunks_.clear();
  }

  void swap(ItemStore& other) noexcept {
    keys_.swap(other.keys_);
    chunks_.swap(other.chunks_);
    std::swap(next_, other.next_);
    std::swap(end_, other.end_);
  }

  std::vector<Key> keys_;
  std::vector<std::unique_ptr<Entry[]>> chunks_;
  Entry* next_ = nullptr;
  Entry* end_ = nullptr;
};

}  // namespace hrg
