/*
 * Turns a record's day item into a multiplier text that is never empty or "0"; "00" passes through
 * unchanged.
 */
#include "engine/unbundleddaycount.h"

namespace hrg {

std::string UnbundledDayCount(const DataRecord& record, std::string_view dayItem) {
  const std::string* days = record.findItem(dayItem);
  if (!days || days->empty() || *days == "0") return "1";
  return *days;
}

}  // namespace hrg
