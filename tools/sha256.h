#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hrg::cli {

// SHA-256 (FIPS 180-4) of bytes fed in pieces of any size.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  void Update(std::string_view bytes);
  // The digest of everything fed so far. Call once; the object is spent.
  Digest Finish();

 private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> pending_{};
  size_t pendingSize_ = 0;
  uint64_t totalBytes_ = 0;
};

// The digest as 64 lower-case hexadecimal digits.
std::string HexDigest(const Sha256::Digest& digest);

// The SHA-256 of `bytes`, in hexadecimal.
std::string Sha256Hex(std::string_view bytes);

// The SHA-256 of the file's bytes, in hexadecimal; empty when the file cannot
// be read.
std::string Sha256FileHex(const std::string& path);

}  // namespace hrg::cli
