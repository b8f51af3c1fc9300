#pragma once

#include <string_view>

#include "engine/unbundleddaycount.h"
#include "modes/caresettingitems.h"
#include "records/datarecord.h"

namespace hrg {

// Item names and codes shared by the outpatient mode and its components.
inline constexpr std::string_view kItemProcedureOld = "ProcedureOld";
inline constexpr std::string_view kItemUnbundledHrg = "UnbundledHRG";
inline constexpr std::string_view kItemTretspef = "TRETSPEF";
inline constexpr std::string_view kKindOpcs = "OPCS";
inline constexpr std::string_view kFlagProcedure = "P";

// Outpatient searches count every procedure code, the dominant one included.
inline constexpr bool kOutpatientExcludeDgvp = false;

// Appends "hrg*days" to the record's "UnbundledHRG".
void AppendCountedHrg(DataRecord& record, std::string_view hrg, std::string_view days);

}  // namespace hrg
