#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// The hashing of an item store (records/itemstore.h): the digest of a name,
// the comparison of short names, and the fixed places of the names a store
// knows in advance. Everything here can run in the compiler, so that for a
// constant name the digest and the place are constants too.
namespace hrg {

namespace item_detail {

// A little-endian load byte by byte, for digests the compiler computes.
constexpr uint64_t LoadBytes(const char* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace item_detail

// Loads of 8 and 4 bytes of a name, as one word.
constexpr uint64_t ItemLoad64(const char* bytes) {
  if (std::is_constant_evaluated()) return item_detail::LoadBytes(bytes, 8);
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

constexpr uint64_t ItemLoad32(const char* bytes) {
  if (std::is_constant_evaluated()) return item_detail::LoadBytes(bytes, 4);
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The digest under which an item store files `name` (names of up to 7 bytes
// are their own digest). Inlined where the name is a constant, the compiler
// computes it; callers may also compute it once for several searches.
constexpr uint64_t ItemDigest(std::string_view name) {
  const char* bytes = name.data();
  const uint64_t size = name.size();
  if (size >= 8) {
    const uint64_t mixed =
        (ItemLoad64(bytes) ^ (ItemLoad64(bytes + size - 8) >> 7) ^ size) * 0x9E3779B97F4A7C15ull;
    return (mixed ^ (mixed >> 29)) | (uint64_t{1} << 63);
  }
  const uint64_t length = size << 56;
  if (size >= 4) return length | ItemLoad32(bytes) | ((ItemLoad32(bytes + size - 4) >> 8) << 32);
  if (size == 0) return 0;
  const auto byte = [bytes](uint64_t i) { return uint64_t{static_cast<unsigned char>(bytes[i])}; };
  return length | byte(0) | (byte(size / 2) << 8) | (byte(size - 1) << 16);
}

// Whether two names are equal, the second of 8 to kMaxShortNameBytes bytes:
// three overlapping 8-byte loads (first, middle, last) cover them, with no
// call.
inline constexpr size_t kMaxShortNameBytes = 24;
constexpr bool SameShortName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (std::is_constant_evaluated()) return a == b;
  const size_t size = a.size();
  assert(size >= 8 && size <= kMaxShortNameBytes);
  const size_t middle = size / 2 - 4;
  return ItemLoad64(a.data()) == ItemLoad64(b.data()) &&
         ItemLoad64(a.data() + middle) == ItemLoad64(b.data() + middle) &&
         ItemLoad64(a.data() + size - 8) == ItemLoad64(b.data() + size - 8);
}

// The longest known name: a store holds known names in place.
inline constexpr size_t kMaxKnownNameBytes = 20;
static_assert(kMaxKnownNameBytes <= kMaxShortNameBytes);

// The fixed places of a store's known item names: a
// multiplier under which the top bytes of the known names' digest products
// all differ, and for each top byte the known name that has it (or
// kNotKnownItem). Found by the compiler, which stops on a duplicate name.
inline constexpr unsigned kNotKnownItem = 255;

template <size_t Count>
struct KnownItemTable {
  uint64_t multiplier = 1;
  std::array<uint8_t, 256> place{};
  std::array<uint64_t, Count == 0 ? 1 : Count> digests{};
};

template <size_t Count>
constexpr KnownItemTable<Count> BuildKnownItemTable(
    const std::array<std::string_view, Count>& names) {
  static_assert(Count < kNotKnownItem);
  KnownItemTable<Count> table;
  for (size_t i = 0; i < Count; ++i) {
    if (names[i].size() > kMaxKnownNameBytes) throw "known item name too long";
    table.digests[i] = ItemDigest(names[i]);
    for (size_t j = 0; j < i; ++j) {
      // Two equal names could never be told apart: the build stops here.
      if (names[i] == names[j]) throw "duplicate known item name";
    }
  }
  uint64_t seed = 0;
  for (int attempt = 0; attempt < 100000; ++attempt) {
    seed += 0x9E3779B97F4A7C15ull;
    uint64_t mixed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    table.multiplier = (mixed ^ (mixed >> 31)) | 1;
    table.place.fill(kNotKnownItem);
    bool distinct = true;
    for (size_t i = 0; i < Count && distinct; ++i) {
      uint8_t& place = table.place[(table.digests[i] * table.multiplier) >> 56];
      if (place != kNotKnownItem) distinct = false;
      place = static_cast<uint8_t>(i);
    }
    if (distinct) return table;
  }
  throw "no multiplier places the known item names apart";
}

}  // namespace hrg
