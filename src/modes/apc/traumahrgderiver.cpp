#include "modes/apc/traumahrgderiver.h"

#include <cstdint>
#include <string>

#include "engine/findtrigger.h"
#include "modes/apc/apcitems.h"
#include "records/text.h"

namespace hrg {

bool TraumaHrgDeriver::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  Reset();
  const TriggerValueMap* diagnosisTriggers =
      data.findTriggerKind(apc::kSettingTrauma, apc::kKindIcd);
  if (!diagnosisTriggers) return false;
  const TriggerValueMap* procedureTriggers = data.findTriggerKind(apc::kSettingTrauma, kKindOpcs);
  if (!procedureTriggers) return false;
  const CodeList* ranks = data.findCodeList(apc::kListTraumaRanks);
  if (!ranks) return false;
  qualifiers_ = &qualifiers;
  diagnosisTriggers_ = diagnosisTriggers;
  procedureTriggers_ = procedureTriggers;
  procedureRanks_ = ranks;
  return true;
}

void TraumaHrgDeriver::Reset() { *this = TraumaHrgDeriver(); }

bool TraumaHrgDeriver::Apply(DataRecord& record) const {
  if (!procedureRanks_) return false;
  const StringList& diagnoses = record.arrayItem(kItemDiagnosis);
  if (diagnoses.empty()) return false;
  const TriggerGroupList* groups = FindTextPtr(*diagnosisTriggers_, diagnoses.front());
  record.item(kGateTriggerPos) = apc::kZero;
  record.item(kGateTriggerField) = kItemDiagnosis;
  TriggerMatch match;
  if (!groups || !FindTrigger(*qualifiers_, record, *groups, match, false)) return true;
  record.item(apc::kTraumaHrg) = match.entry->hrg;

  const StringList& procedures = record.arrayItem(kItemProcedure);
  int32_t bestRank = -1;
  size_t bestPosition = 0;
  bool found = false;
  for (size_t i = 0; i < procedures.size(); ++i) {
    const int32_t* rank = FindCode(*procedureRanks_, procedures[i]);
    if (!rank || *rank <= bestRank) continue;
    bestRank = *rank;
    bestPosition = i;
    found = true;
    record.item(apc::kDomTraumaProcedure) = procedures[i];
  }
  if (!found) return true;
  record.item(kGateTriggerPos) = ToDecimal(static_cast<int64_t>(bestPosition));
  record.item(kGateTriggerField) = kItemProcedure;
  const std::string dominant = record.item(apc::kDomTraumaProcedure);
  const TriggerGroupList* procedureGroups = FindTextPtr(*procedureTriggers_, dominant);
  if (procedureGroups && FindTrigger(*qualifiers_, record, *procedureGroups, match, false)) {
    record.item(apc::kTraumaHrg) = match.entry->hrg;
  }
  return true;
}

}  // namespace hrg
