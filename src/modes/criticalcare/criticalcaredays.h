#pragma once

#include <string_view>

#include "modes/modetexts.h"
#include "records/datarecord.h"

namespace hrg {

// Codes shared by the paediatric and neonatal critical care
// modes, whose episodes are critical care days.
inline constexpr std::string_view kCodeNoActivity = "99";
inline constexpr std::string_view kDischargeMethodDied = "4";

// Checks "CCDate" and "DISDATE" of a day: each must be an eight-character
// valid calendar date. Files "is blank" (missing or empty) or "is invalid"
// (with the value) against the item; true when both are valid. Looks the
// items up without creating them.
bool CheckDayDates(Episode& day);

// True when some element of `codes` is not empty.
bool HasNonEmptyCode(const StringList& codes);

}  // namespace hrg
