/*
 * Classifies a record by one diagnosis code, taken from the episode's list or from the spell's
 * item, with both forms meeting in the same trigger lookup. The fallback code is inserted even
 * when a form returns false.
 */
#include "modes/apc/pbcderiver.h"

#include <string>

#include "engine/findtrigger.h"
#include "modes/apc/apctexts.h"
#include "records/itemnames.h"

namespace hrg {

bool PbcDeriver::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = PbcDeriver();  // nothing of an earlier Init stays bound
  const TriggerValueMap* triggers = FindTriggerKind(data, kPbcTriggersNeed);
  if (!triggers) return false;
  qualifiers_ = &qualifiers;
  pbcTriggers_ = triggers;
  return true;
}

bool PbcDeriver::Apply(DataRecord& record) const {
  const StringList& diagnoses = record.arrayItem(kItemDiagnosis);
  if (diagnoses.empty() || !pbcTriggers_) {
    record.insertItem(kItemPbc, apc::kPbcFallback);
    return false;
  }
  // A copy: the trigger search may add items to the record.
  const std::string primary = diagnoses.front();
  return Classify(record, primary);
}

bool PbcDeriver::ApplySpell(DataRecord& record) const {
  // Copied for the same reason as in the episode form: the search receives the record for
  // modification while the code is in use.
  const std::string diagnosis = record.item(kItemPDiag);
  if (diagnosis.empty() || !pbcTriggers_) {
    record.insertItem(kItemPbc, apc::kPbcFallback);
    return false;
  }
  return Classify(record, diagnosis);
}

// Callers must have checked the binding, as the table is dereferenced at once. An entry's "02A"
// becomes "PBC02A". The result is true even for the fallback, so it tells that a lookup was made,
// not that it matched.
bool PbcDeriver::Classify(DataRecord& record, std::string_view diagnosis) const {
  const TriggerGroupList* groups = FindTextPtr(*pbcTriggers_, diagnosis);
  TriggerMatch match;
  if (groups && FindTrigger(*qualifiers_, record, *groups, match, false)) {
    record.insertItem(kItemPbc, std::string(apc::kPbcPrefix) + match.entry->hrg);
  } else {
    record.insertItem(kItemPbc, apc::kPbcFallback);
  }
  return true;
}

}  // namespace hrg
