/*
 * Reads the settings of the server into values it can work with: a byte count with its unit, a
 * directory in one comparable spelling, and a default number of worker threads.
 */
#include "serve/serveoptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <string>

#include "parallel.h"

namespace hrg::cli {
namespace {

constexpr unsigned kMinimumThreads = 8;

struct Unit {
  std::string_view name;  // lower case
  uint64_t bytes;
};

constexpr uint64_t kKibi = 1024;
constexpr Unit kUnits[] = {
    {"", 1},
    {"b", 1},
    {"k", kKibi},
    {"kib", kKibi},
    {"kb", 1000},
    {"m", kKibi * kKibi},
    {"mib", kKibi * kKibi},
    {"mb", 1000 * 1000},
    {"g", kKibi * kKibi * kKibi},
    {"gib", kKibi * kKibi * kKibi},
    {"gb", 1000 * 1000 * 1000},
};

}  // namespace

std::optional<uint64_t> ParseByteSize(std::string_view text) {
  uint64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end == text.data() || count == 0) return std::nullopt;
  // Everything after the digits has to match a unit whole, so "16 MiB" fails on its space and
  // "1.5g" on ".5g".
  std::string unit(end, text.data() + text.size());
  std::transform(unit.begin(), unit.end(), unit.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Unit& each : kUnits) {
    if (each.name != unit) continue;
    // Tested by division, before the product could wrap around: with "g" the largest count
    // accepted is 17179869183, since one more would make exactly 2 to the power of 64.
    if (count > UINT64_MAX / each.bytes) return std::nullopt;
    return count * each.bytes;
  }
  return std::nullopt;
}

std::string CanonicalDirectory(const std::string& directory) {
  std::error_code ignored;
  std::string canonical = std::filesystem::weakly_canonical(directory, ignored).string();
  while (canonical.size() > 1 && canonical.back() == '/') canonical.pop_back();
  return canonical;
}

unsigned DefaultServeThreads() { return std::max(kMinimumThreads, HardwareThreads()); }

}  // namespace hrg::cli
