/*
 * Enciphers and deciphers 8-byte blocks with subkeys and substitution boxes derived from a key.
 * SetKey has to succeed first: it fills p_ and s_, which the other methods only read. The byte
 * functions load each block as two halves, run the matching block function and write the result
 * back in place.
 */
#include "refdata/blowfish.h"

#include <cstring>
#include <utility>

#include "refdata/blowfishtables.h"

namespace hrg {
namespace {

constexpr int kRounds = 16;

// Shifts make the result independent of the host's byte order and of the buffer's alignment: bytes
// 01 02 00 00 give 513.
uint32_t ReadLittleEndian(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void WriteLittleEndian(uint32_t value, char* bytes) {
  auto* b = reinterpret_cast<unsigned char*>(bytes);
  b[0] = static_cast<unsigned char>(value);
  b[1] = static_cast<unsigned char>(value >> 8);
  b[2] = static_cast<unsigned char>(value >> 16);
  b[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

bool Blowfish::SetKey(std::string_view key) {
  if (key.empty()) return false;
  std::memcpy(p_, kBlowfishInitialP, sizeof p_);
  std::memcpy(s_, kBlowfishInitialS, sizeof s_);
  // Key bytes taken cyclically, four at a time, the first byte most significant.
  size_t next = 0;
  // For the key "abc" the first two words are 0x61626361 and 0x62636162. The 18 subkeys consume 72
  // key bytes, so later ones have no effect.
  for (uint32_t& subkey : p_) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      word = word << 8 | static_cast<unsigned char>(key[next]);
      next = (next + 1) % key.size();
    }
    subkey ^= word;
  }
  uint32_t left = 0;
  uint32_t right = 0;
  // Each call already uses the entries replaced before it, and left and right carry over into the
  // boxes, so the order of these loops determines the result.
  for (int i = 0; i < kRounds + 2; i += 2) {
    EncipherBlock(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      EncipherBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
  return true;
}

uint32_t Blowfish::F(uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::EncipherBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  for (int i = 0; i < kRounds; ++i) {
    l ^= p_[i];
    r ^= F(l);
    std::swap(l, r);
  }
  // Undoes the swap of the last round before the two remaining subkeys are applied.
  std::swap(l, r);
  r ^= p_[kRounds];
  l ^= p_[kRounds + 1];
  left = l;
  right = r;
}

void Blowfish::DecipherBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  // Runs the same rounds with the subkeys reversed, 17 down to 2, then 1 and 0. F needs no
  // inverse, because xoring its result in again cancels it.
  for (int i = kRounds + 1; i > 1; --i) {
    l ^= p_[i];
    r ^= F(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= p_[1];
  l ^= p_[0];
  left = l;
  right = r;
}

void Blowfish::EncipherBytes(char* data, size_t size) const {
  for (size_t offset = 0; offset + 8 <= size; offset += 8) {
    uint32_t left = ReadLittleEndian(data + offset);
    uint32_t right = ReadLittleEndian(data + offset + 4);
    EncipherBlock(left, right);
    WriteLittleEndian(left, data + offset);
    WriteLittleEndian(right, data + offset + 4);
  }
}

void Blowfish::DecipherBytes(char* data, size_t size) const {
  for (size_t offset = 0; offset + 8 <= size; offset += 8) {
    uint32_t left = ReadLittleEndian(data + offset);
    uint32_t right = ReadLittleEndian(data + offset + 4);
    DecipherBlock(left, right);
    WriteLittleEndian(left, data + offset);
    WriteLittleEndian(right, data + offset + 4);
  }
}

}  // namespace hrg
