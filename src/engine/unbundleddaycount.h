#pragma once

#include <string>
#include <string_view>

#include "records/datarecord.h"

namespace hrg {

// The day count that multiplies a "*"-counted unbundled HRG (rehabilitation,
// palliative care): the item's text when the record has it, non-empty and
// other than "0"; "1" otherwise. Looks the item up without creating it.
// Shared by admitted care and outpatients.
std::string UnbundledDayCount(const DataRecord& record, std::string_view dayItem);

}  // namespace hrg
