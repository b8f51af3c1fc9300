#include "modes/outpatientitems.h"

#include <string>

namespace hrg {

std::string UnbundledDayCount(const DataRecord& record, std::string_view countItem) {
  const std::string* count = record.findItem(countItem);
  if (!count || count->empty() || *count == "0") return "1";
  return *count;
}

void AppendCountedHrg(DataRecord& record, std::string_view hrg, std::string_view days) {
  std::string counted(hrg);
  counted += '*';
  counted += days;
  record.arrayItem(kItemUnbundledHrg).push_back(std::move(counted));
}

}  // namespace hrg
