/*
 * Holds the checks that critical care day modes share: date items that must be present and valid,
 * and code lists that may hold nothing but blanks.
 */
#include "modes/criticalcare/criticalcaredays.h"

#include "records/calendar.h"
#include "records/errorcatalogue.h"
#include "records/itemnames.h"

namespace hrg {
namespace {

bool CheckDate(Episode& day, std::string_view name) {
  const std::string* value = day.findItem(name);
  if (!value || value->empty()) {
    day.addError(ErrorEntry::Plain(name, {}, kMsgBlank, kSectionEpisode));
    return false;
  }
  if (!IsValidDateText(*value)) {
    day.addError(ErrorEntry::Plain(name, *value, kMsgInvalid, kSectionEpisode));
    return false;
  }
  return true;
}

}  // namespace

bool CheckDayDates(Episode& day) {
  // Both checks run before their results are combined, so a day with two bad dates gets two
  // errors.
  const bool ccDateValid = CheckDate(day, kItemCcDate);
  const bool disDateValid = CheckDate(day, kItemDisdate);
  return ccDateValid && disDateValid;
}

bool HasNonEmptyCode(const StringList& codes) {
  for (const std::string& code : codes) {
    if (!code.empty()) return true;
  }
  return false;
}

}  // namespace hrg
