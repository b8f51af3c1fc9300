/*
 * Joins an HRG and its day count as plain text; the count is not parsed or checked.
 */
#include "modes/outpatienttexts.h"

#include <string>

#include "records/itemnames.h"

namespace hrg {

void AppendCountedHrg(DataRecord& record, std::string_view hrg, std::string_view days) {
  std::string counted(hrg);
  counted += '*';
  counted += days;
  record.arrayItem(kItemUnbundledHrg).push_back(std::move(counted));
}

}  // namespace hrg
