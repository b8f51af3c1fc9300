/*
 * Searches one trigger list for each record and stores the matched code as the exception
 * candidate, reporting false only when no list is bound.
 */
#include "modes/apc/globalexceptionderiver.h"

#include "engine/findtrigger.h"
#include "modes/apc/apctexts.h"
#include "records/itemnames.h"

namespace hrg {

bool GlobalExceptionDeriver::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = GlobalExceptionDeriver();  // nothing of an earlier Init stays bound
  const TriggerGroupList* triggers = FindTriggerValue(data, kExceptionTriggersNeed);
  if (!triggers) return false;
  qualifiers_ = &qualifiers;
  exceptionTriggers_ = triggers;
  prefilter_.Build(*triggers);
  return true;
}

bool GlobalExceptionDeriver::Apply(DataRecord& record) const {
  if (!exceptionTriggers_) return false;
  TriggerMatch match;
  // No match is a normal outcome: the item keeps whatever it held.
  if (!FindTrigger(prefilter_, *qualifiers_, record, *exceptionTriggers_, match, false)) {
    return true;
  }
  const std::string& hrg = match.entry->hrg;
  // The error accompanies the result and does not replace it; the chapter U code is still stored
  // below.
  if (!hrg.empty() && hrg.front() == kChapterU) {
    record.addError(
        ErrorEntry::FreeText(apc::kEpisodeField, apc::kGlobalExceptionChapterU, kSectionEpisode));
  }
  record.item(kItemExceptHrg) = hrg;
  return true;
}

}  // namespace hrg
