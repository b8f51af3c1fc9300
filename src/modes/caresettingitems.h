#pragma once

#include <string_view>

#include "engine/enginetexts.h"
#include "modes/modetexts.h"

namespace hrg {

// Item names and codes shared by the paediatric, neonatal, outpatient and
// admitted care modes, besides those of modetexts.h. The items that the
// engine's derivations read and write keep the engine's texts.
inline constexpr std::string_view kItemHrgError = kHrgErrorItem;
inline constexpr std::string_view kItemGroupingMethodFlag = "GroupingMethodFlag";
inline constexpr std::string_view kItemProcedure = kProcedureItem;
inline constexpr std::string_view kItemDiagnosis = kDiagnosisItem;
inline constexpr std::string_view kItemDisMeth = "DISMETH";
inline constexpr std::string_view kItemProcodet = "PROCODET";
inline constexpr std::string_view kFlagNotGrouped = "U";

// An error code of chapter U, which begins with "UZ".
inline bool IsUzCode(std::string_view code) { return code.substr(0, 2) == "UZ"; }

}  // namespace hrg
