#include "engine/findtrigger.h"

#include "refdata/evaluationobserver.h"
#include "refdata/ruleevaluation.h"

namespace hrg {

bool FindTrigger(const QualifierLists& qualifiers, DataRecord& record,
                 const TriggerGroupList& groups, TriggerMatch& match, bool excludeDgvp,
                 EvaluationObserver* observer) {
  if (observer) observer->OnTriggerSearch(groups);
  for (size_t index = 0; index < groups.size(); ++index) {
    const TriggerGroup& group = groups[index];
    const bool gateHolds = EvaluateRule(qualifiers, record, group.gate, excludeDgvp, observer);
    if (observer) observer->OnGate(group, index, gateHolds);
    if (!gateHolds) continue;
    for (const TriggerEntry& entry : group.entries) {
      const bool entryHolds = EvaluateRule(qualifiers, record, entry.rule, excludeDgvp, observer);
      if (observer) observer->OnEntry(group, entry, entryHolds);
      if (!entryHolds) continue;
      match = TriggerMatch{&group, &entry};
      if (observer) observer->OnTriggerResult(match.group, match.entry);
      return true;
    }
  }
  match = TriggerMatch{};
  if (observer) observer->OnTriggerResult(nullptr, nullptr);
  return false;
}

}  // namespace hrg
