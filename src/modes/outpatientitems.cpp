#include "modes/outpatientitems.h"

#include <string>

namespace hrg {

// UnbundledDayCount is defined once, in modes/apc/unbundledhrgderiver.cpp:
// the admitted-care unbundling declares the same function with the same rule.

void AppendCountedHrg(DataRecord& record, std::string_view hrg, std::string_view days) {
  std::string counted(hrg);
  counted += '*';
  counted += days;
  record.arrayItem(kItemUnbundledHrg).push_back(std::move(counted));
}

}  // namespace hrg
