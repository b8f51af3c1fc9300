#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hrg {

// Blowfish as published (16 rounds, the pi-derived initial tables, the
// standard key schedule). The table files store each 8-byte block as two
// little-endian 32-bit halves; the *Block functions take halves, the *Bytes
// functions work in place on whole 8-byte blocks in that file layout.
class Blowfish {
 public:
  // Runs the key schedule; false (and the cipher unusable) for an empty key.
  bool SetKey(std::string_view key);

  void EncipherBlock(uint32_t& left, uint32_t& right) const;
  void DecipherBlock(uint32_t& left, uint32_t& right) const;

  // `size` must be a multiple of 8.
  void EncipherBytes(char* data, size_t size) const;
  void DecipherBytes(char* data, size_t size) const;

 private:
  uint32_t F(uint32_t x) const;

  uint32_t p_[18] = {};
  uint32_t s_[4][256] = {};
};

}  // namespace hrg
