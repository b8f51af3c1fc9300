#pragma once

#include <string_view>

#include "modes/modetexts.h"

namespace hrg {

// Item names and codes shared by the paediatric, neonatal and outpatient
// modes, besides those of modetexts.h.
inline constexpr std::string_view kItemHrgError = "HRG_ERROR";
inline constexpr std::string_view kItemGroupingMethodFlag = "GroupingMethodFlag";
inline constexpr std::string_view kItemProcedure = "Procedure";
inline constexpr std::string_view kItemDiagnosis = "Diagnosis";
inline constexpr std::string_view kFlagNotGrouped = "U";

// An error code of chapter U, which begins with "UZ".
inline bool IsUzCode(std::string_view code) { return code.substr(0, 2) == "UZ"; }

}  // namespace hrg
