#pragma once

#include <string_view>

namespace hrg {

// Codes shared by every mode; the item names are in records/itemnames.h.
inline constexpr std::string_view kUngroupedHrg = "UZ01Z";
// The first letter of a chapter U (error) HRG.
inline constexpr char kChapterU = 'U';
// The grouping method flag of a record that is not grouped.
inline constexpr std::string_view kFlagNotGrouped = "U";

// An error code of chapter U, which begins with "UZ".
inline bool IsUzCode(std::string_view code) { return code.substr(0, 2) == "UZ"; }

}  // namespace hrg
