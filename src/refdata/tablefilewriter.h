#pragma once

#include <string>
#include <string_view>

namespace hrg {

// Enciphers a plaintext table for the reader: pads after the last LF with
// bytes that are neither separator, quote nor LF, up to whole 8-byte blocks.
// An empty key throws std::invalid_argument.
std::string EncipherTable(std::string_view plaintext, std::string_view key);

// Deciphers a whole enciphered table (its size must be a multiple of 8) and
// strips the padding after the last LF.
std::string DecipherTable(std::string_view ciphertext, std::string_view key);

// The plain CSV name of each table file ("Lists.csv" for "Lists.csv.enc").
// Packs every one of the six "<name>.csv" files of `csvDirectory` into
// "<name>.csv.enc" in `outDirectory`; returns an error text, empty on success.
std::string PackDirectory(const std::string& csvDirectory, const std::string& outDirectory,
                          std::string_view key);
std::string UnpackDirectory(const std::string& encDirectory, const std::string& outDirectory,
                            std::string_view key);

}  // namespace hrg
