/*
 * Derives the trauma HRG in two steps on one record. The first diagnosis must lead to a matching
 * trigger, otherwise no HRG is written and the procedures are not looked at. The highest-ranked
 * procedure may then replace that HRG with one of its own. The gate trigger items are set before
 * each search to name the list and position being tried.
 */
#include "modes/apc/traumahrgderiver.h"

#include <cstdint>
#include <string>

#include "engine/findtrigger.h"
#include "modes/apc/apctexts.h"
#include "records/itemnames.h"
#include "records/text.h"

namespace hrg {

bool TraumaHrgDeriver::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = TraumaHrgDeriver();  // nothing of an earlier Init stays bound
  const TriggerValueMap* diagnosisTriggers = FindTriggerKind(data, kDiagnosisTriggersNeed);
  if (!diagnosisTriggers) return false;
  const TriggerValueMap* procedureTriggers = FindTriggerKind(data, kProcedureTriggersNeed);
  if (!procedureTriggers) return false;
  const CodeList* ranks = FindCodeList(data, kRanksNeed);
  if (!ranks) return false;
  // Members are assigned only once every table is found, so a non-null procedureRanks_ tells Apply
  // that all four pointers are bound.
  qualifiers_ = &qualifiers;
  diagnosisTriggers_ = diagnosisTriggers;
  procedureTriggers_ = procedureTriggers;
  procedureRanks_ = ranks;
  return true;
}

bool TraumaHrgDeriver::Apply(DataRecord& record) const {
  if (!procedureRanks_) return false;
  const StringList& diagnoses = record.arrayItem(kItemDiagnosis);
  if (diagnoses.empty()) return false;
  const TriggerGroupList* groups = FindTextPtr(*diagnosisTriggers_, diagnoses.front());
  record.item(kItemGateTriggerPos) = apc::kZero;
  record.item(kItemGateTriggerField) = kItemDiagnosis;
  TriggerMatch match;
  if (!groups || !FindTrigger(*qualifiers_, record, *groups, match, false)) return true;
  record.item(kItemTraumaHrg) = match.entry->hrg;

  const StringList& procedures = record.arrayItem(kItemProcedure);
  int32_t bestRank = -1;
  size_t bestPosition = 0;
  bool found = false;
  for (size_t i = 0; i < procedures.size(); ++i) {
    const int32_t* rank = FindCode(*procedureRanks_, procedures[i]);
    // Codes without a rank are passed over, and a tie keeps the earlier procedure: ranks 3, 7, 7
    // choose position 1.
    if (!rank || *rank <= bestRank) continue;
    bestRank = *rank;
    bestPosition = i;
    found = true;
    record.item(kItemDomTraumaProcedure) = procedures[i];
  }
  if (!found) return true;
  record.item(kItemGateTriggerPos) = ToDecimal(static_cast<int64_t>(bestPosition));
  record.item(kItemGateTriggerField) = kItemProcedure;
  const std::string dominant = record.item(kItemDomTraumaProcedure);
  const TriggerGroupList* procedureGroups = FindTextPtr(*procedureTriggers_, dominant);
  // When this search finds nothing, the HRG from the diagnosis stays in place.
  if (procedureGroups && FindTrigger(*qualifiers_, record, *procedureGroups, match, false)) {
    record.item(kItemTraumaHrg) = match.entry->hrg;
  }
  return true;
}

}  // namespace hrg
