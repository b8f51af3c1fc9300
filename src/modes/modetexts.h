#pragma once

#include <string_view>

namespace hrg {

// Item names and codes shared by the emergency medicine, adult critical care
// and renal modes.
inline constexpr std::string_view kItemHrg = "HRG";
inline constexpr std::string_view kItemAge = "Age";
inline constexpr std::string_view kUngroupedHrg = "UZ01Z";

// Field of the error a mode files on the spell when it is asked to group
// without having been bound to reference data.
inline constexpr std::string_view kPluginErrorField = "PLUGIN";

}  // namespace hrg
