#pragma once

#include <string>
#include <string_view>

namespace hrg {

// Enciphers a plaintext table for the reader: pads after the last LF with
// blanks (neither separator, quote nor LF) up to whole 8-byte blocks. A text
// that needs padding but does not end in LF gets one first, so its last line
// keeps its bytes; a text that fills whole blocks is enciphered as it stands.
// An empty key throws std::invalid_argument.
std::string EncipherTable(std::string_view plaintext, std::string_view key);

// Deciphers a whole enciphered table and strips the blanks after the last LF.
// An empty key, or a size that is not a multiple of 8, throws
// std::invalid_argument.
std::string DecipherTable(std::string_view ciphertext, std::string_view key);

// The plain CSV name of each table file ("Lists.csv" for "Lists.csv.enc").
// Packs every one of the six "<name>.csv" files of `csvDirectory` into
// "<name>.csv.enc" in `outDirectory` (created when missing); unpacking is the
// reverse. Nothing is written unless all six inputs were read. Returns an
// error text, empty on success.
std::string PackDirectory(const std::string& csvDirectory, const std::string& outDirectory,
                          std::string_view key);
std::string UnpackDirectory(const std::string& encDirectory, const std::string& outDirectory,
                            std::string_view key);

}  // namespace hrg
