#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hrg {

// Lenient reading of a number in an item: optional leading white space, an
// optional sign, then decimal digits up to the first other character; no
// digits give 0. Long digit strings saturate at the 32-bit limits, so sums of
// such values (done in 64 bits by the callers) never overflow.
int64_t ReadLenientInteger(std::string_view text);

// Strict integer of a table column: an optional '+' or '-' followed by decimal
// digits only, within the signed 32-bit range; nothing else.
std::optional<int32_t> ParseStrictInt32(std::string_view text);

// A standard string-to-int conversion: leading white space, optional sign,
// digits up to the first other character. No digits, or a value outside the
// signed 32-bit range, is a failure.
std::optional<int32_t> ParseLeadingInt32(std::string_view text);

// ASCII letters a-z become A-Z; every other byte is unchanged (no locale).
void ToUpperAscii(std::string& text);
char ToUpperAscii(char c);

// Decimal text of a number.
std::string ToDecimal(int64_t value);

}  // namespace hrg
