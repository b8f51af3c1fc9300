#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hrg::cli {

// The settings of `hrg serve`.
struct ServeOptions {
  std::string refdata;
  std::string key;
  std::string host = "127.0.0.1";
  int port = 8080;
  unsigned threads = 0;  // 0: the default, see DefaultServeThreads
  std::string maxBody = "16MiB";
  unsigned readTimeoutSeconds = 5;
  bool allowReload = false;
  std::vector<std::string> reloadDirectories;  // besides refdata
};

// A byte count: a whole number and an optional unit, "B", "K", "KiB", "M",
// "MiB", "G" or "GiB" (powers of 1024) or "KB", "MB" or "GB" (powers of
// 1000), the letters in any case ("16MiB", "512k", "1000000"). Empty for
// any other text, zero, or a count beyond 64 bits.
std::optional<uint64_t> ParseByteSize(std::string_view text);

// `directory` as std::filesystem::weakly_canonical makes it, without a
// trailing separator: two names of one directory give the same text.
std::string CanonicalDirectory(const std::string& directory);

// Worker threads when --threads is not given: one per hardware thread, at
// least 8, since a connection kept open between requests holds one.
unsigned DefaultServeThreads();

}  // namespace hrg::cli
