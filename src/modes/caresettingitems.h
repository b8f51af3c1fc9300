#pragma once

#include <string_view>

namespace hrg {

// Item names and codes shared by this folder's paediatric, neonatal and
// outpatient modes.
inline constexpr std::string_view kItemHrg = "HRG";
inline constexpr std::string_view kItemHrgError = "HRG_ERROR";
inline constexpr std::string_view kItemGroupingMethodFlag = "GroupingMethodFlag";
inline constexpr std::string_view kItemProcedure = "Procedure";
inline constexpr std::string_view kItemDiagnosis = "Diagnosis";
inline constexpr std::string_view kHrgNotGrouped = "UZ01Z";
inline constexpr std::string_view kFlagNotGrouped = "U";

// Item name of the errors a mode files when it is asked to group before it
// was initialised.
inline constexpr std::string_view kFieldPlugin = "PLUGIN";

// An error code of chapter U, which begins with "UZ".
inline bool IsUzCode(std::string_view code) { return code.substr(0, 2) == "UZ"; }

}  // namespace hrg
