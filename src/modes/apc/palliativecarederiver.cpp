/*
 * Appends at most one counted HRG to a record, trying the triggers of its treatment specialty
 * first and a general list second. Both paths share one day count and one append step, and finding
 * nothing still counts as success.
 */
#include "modes/apc/palliativecarederiver.h"

#include <string>

#include "engine/findtrigger.h"
#include "modes/apc/apctexts.h"
#include "modes/apc/unbundledhrgderiver.h"
#include "records/itemnames.h"

namespace hrg {

bool PalliativeCareDeriver::Init(const CodeDeleteLogic& codeDeleteLogic,
                                 const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = PalliativeCareDeriver();  // nothing of an earlier Init stays bound
  const TriggerValueMap* specialty = FindTriggerKind(data, kSpecialtyTriggersNeed);
  if (!specialty) return false;
  const TriggerValueMap* palliative = FindTriggerKind(data, kPalliativeTriggersNeed);
  if (!palliative) return false;
  qualifiers_ = &qualifiers;
  codeDeleteLogic_ = &codeDeleteLogic;
  specialtyTriggers_ = specialty;
  palliativeTriggers_ = palliative;
  return true;
}

bool PalliativeCareDeriver::Apply(DataRecord& record) const {
  if (!qualifiers_ || !codeDeleteLogic_ || !specialtyTriggers_ || !palliativeTriggers_) {
    return false;
  }
  // Read once, before either search runs, so both paths append the same count.
  const std::string days = UnbundledDayCount(record, kItemSpcdays);
  auto append = [&record, &days](const TriggerMatch& match) {
    if (match.entry->hrg == kHrgNoPalliativeCare) return;
    AppendCountedHrg(record, match.entry->hrg, days);
  };

  // A copy: the trigger search may add items to the record.
  const std::string specialty = record.item(kItemTretspef);
  TriggerMatch match;
  // The fall-back is reached in two cases: the specialty has no list, or it has one and nothing in
  // it matches.
  const TriggerGroupList* groups = FindTextPtr(*specialtyTriggers_, specialty);
  if (groups && FindTrigger(*qualifiers_, record, *groups, match, false)) {
    // A specialty match decides, also when it is "UZ99": no fall-back then.
    append(match);
    return true;
  }
  // Init binds the whole kind without checking for this value, so its absence shows only here and
  // simply appends nothing.
  groups = FindTextPtr(*palliativeTriggers_, kFallbackNeed.value);
  if (groups && FindTrigger(*qualifiers_, record, *groups, match, false)) append(match);
  return true;
}

}  // namespace hrg
