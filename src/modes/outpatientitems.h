#pragma once

#include <string_view>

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

// The day count that multiplies an unbundled HRG: the item's value when the
// record has it, non-empty and other than "0"; "1" otherwise. Looks the item
// up without creating it.
std::string UnbundledDayCount(const DataRecord& record, std::string_view countItem);

// Appends "hrg*days" to the record's "UnbundledHRG".
void AppendCountedHrg(DataRecord& record, std::string_view hrg, std::string_view days);

}  // namespace hrg
