#pragma once

#include <string_view>

namespace hrg {

// Item names and codes shared by every mode.
inline constexpr std::string_view kItemHrg = "HRG";
inline constexpr std::string_view kItemAge = "Age";
inline constexpr std::string_view kUngroupedHrg = "UZ01Z";
// The first letter of a chapter U (error) HRG.
inline constexpr char kChapterU = 'U';

}  // namespace hrg
