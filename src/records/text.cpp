/*
 * Reads integers from text and upper-cases ASCII letters. The two tolerant readers share one scan,
 * ReadLeading, which reports whether digits were seen, whether they overflowed and a clamped
 * value; each caller decides which of these matter. The strict reader uses std::from_chars instead
 * and must consume the whole text.
 */
#include "records/text.h"

#include <charconv>
#include <limits>

namespace hrg {
namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct LeadingNumber {
  bool hasDigits = false;
  bool overflow = false;  // beyond the signed 32-bit range
  int64_t value = 0;      // clamped to the signed 32-bit range
};

LeadingNumber ReadLeading(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  LeadingNumber result;
  int64_t magnitude = 0;
  // The negative side reaches one further: "-2147483648" is read exactly, while "2147483648"
  // overflows and is clamped to 2147483647.
  const int64_t limit = negative ? -kInt32Min : kInt32Max;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    result.hasDigits = true;
    // Later digits are consumed but not added, so magnitude stays far inside 64 bits however long
    // the text is.
    if (result.overflow) continue;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) {
      result.overflow = true;
      magnitude = limit;
    }
  }
  result.value = negative ? -magnitude : magnitude;
  return result;
}

}  // namespace

int64_t ReadLenientInteger(std::string_view text) { return ReadLeading(text).value; }

std::optional<int32_t> ParseStrictInt32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a minus sign but no plus, so the plus is skipped here. Without the
  // check for a second sign, "+-5" would be read as -5.
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-' || *first == '+') return std::nullopt;
  }
  int32_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseLeadingInt32(std::string_view text) {
  LeadingNumber number = ReadLeading(text);
  if (!number.hasDigits || number.overflow) return std::nullopt;
  return static_cast<int32_t>(number.value);
}

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void ToUpperAscii(std::string& text) {
  for (char& c : text) c = ToUpperAscii(c);
}

std::string ToDecimal(int64_t value) { return std::to_string(value); }

}  // namespace hrg
