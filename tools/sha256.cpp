/*
 * Hashes bytes with SHA-256 and writes digests as hexadecimal text. Input is cut into 64-byte
 * blocks: full ones are mixed into the eight state words at once, and a shorter rest waits in the
 * pending buffer for the next call. Finishing sends the padding down the same path as data, which
 * compresses the last block, and then reads the digest from the state. An object therefore serves
 * one message, and the string and file helpers each create their own.
 */
#include "sha256.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace hrg::cli {
namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fractional parts of the square roots of the first
// 8 primes.
constexpr std::array<uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372,
                                                   0xa54ff53a, 0x510e527f, 0x9b05688c,
                                                   0x1f83d9ab, 0x5be0cd19};

constexpr size_t kFileChunk = 1 << 16;

// `bits` must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr uint32_t RotateRight(uint32_t value, int bits) {
  return (value >> bits) | (value << (32 - bits));
}

// Each byte is widened before its shift, so a high bit is not shifted into the sign of an int. The
// result does not depend on the host's byte order.
uint32_t ReadBigEndian(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

}  // namespace

Sha256::Sha256() : state_(kInitialState) {}

void Sha256::Compress(const uint8_t* block) {
  uint32_t schedule[64];
  for (int i = 0; i < 16; ++i) schedule[i] = ReadBigEndian(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = RotateRight(schedule[i - 15], 7) ^ RotateRight(schedule[i - 15], 18) ^
                        (schedule[i - 15] >> 3);
    const uint32_t s1 = RotateRight(schedule[i - 2], 17) ^ RotateRight(schedule[i - 2], 19) ^
                        (schedule[i - 2] >> 10);
    schedule[i] = schedule[i - 16] + s0 + schedule[i - 7] + s1;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t t1 = h + s1 + choice + kRoundConstants[i] + schedule[i];
    const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = s0 + majority;
    // The order matters: each variable takes its neighbour's old value, so `e` must read `d`
    // before `d` is overwritten.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding to the old state, modulo 2^32, chains this block to those before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

void Sha256::Update(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t size = bytes.size();
  totalBytes_ += size;
  if (pendingSize_ > 0) {
    // With 60 bytes pending and 10 given, 4 complete the block and the other 6 become the new
    // pending bytes below.
    const size_t taken = std::min(size, pending_.size() - pendingSize_);
    std::memcpy(pending_.data() + pendingSize_, data, taken);
    pendingSize_ += taken;
    data += taken;
    size -= taken;
    // Going on would reset the pending size to the 0 bytes left and lose what was just stored.
    if (pendingSize_ < pending_.size()) return;
    Compress(pending_.data());
    pendingSize_ = 0;
  }
  for (; size >= pending_.size(); data += pending_.size(), size -= pending_.size()) Compress(data);
  std::memcpy(pending_.data(), data, size);
  pendingSize_ = size;
}

Sha256::Digest Sha256::Finish() {
  // A one bit, zeros up to 56 bytes of the last block, the length in bits.
  const uint64_t totalBits = totalBytes_ * 8;
  uint8_t padding[72] = {0x80};
  // The count includes the 0x80 byte. With 3 bytes pending it is 53, and 3 + 53 + 8 fills one
  // block; with 56 it is 64, which fills two and needs all 72 bytes of `padding`.
  const size_t zeros = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
  for (int i = 0; i < 8; ++i) padding[zeros + i] = static_cast<uint8_t>(totalBits >> (56 - 8 * i));
  Update(std::string_view(reinterpret_cast<const char*>(padding), zeros + 8));
  Digest digest;
  for (size_t i = 0; i < state_.size(); ++i) {
    for (int byte = 0; byte < 4; ++byte) {
      digest[4 * i + byte] = static_cast<uint8_t>(state_[i] >> (24 - 8 * byte));
    }
  }
  return digest;
}

std::string HexDigest(const Sha256::Digest& digest) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  return text;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes);
  return HexDigest(hash.Finish());
}

std::string Sha256FileHex(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  Sha256 hash;
  std::vector<char> chunk(kFileChunk);
  while (file) {
    file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read is usually short and ends the loop, but its bytes still count.
    hash.Update(std::string_view(chunk.data(), static_cast<size_t>(file.gcount())));
  }
  // Reaching the end sets only the eof and fail bits; the bad bit means a read error, and a
  // partial digest is withheld.
  if (file.bad()) return {};
  return HexDigest(hash.Finish());
}

}  // namespace hrg::cli
