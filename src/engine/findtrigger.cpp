#include "engine/findtrigger.h"

#include "refdata/evaluationobserver.h"
#include "refdata/ruleevaluation.h"

namespace hrg {

namespace {

// Starts loading every rule the search may evaluate. The rules are reached
// through pointers into tables far larger than the cache; evaluated one after
// the other, each rule's first load would wait for the rule before.
void PrefetchRules(const TriggerGroupList& groups) {
  for (const TriggerGroup& group : groups) {
    __builtin_prefetch(group.gate);
    for (const TriggerEntry& entry : group.entries) __builtin_prefetch(entry.rule);
  }
}

}  // namespace

bool FindTrigger(const QualifierLists& qualifiers, DataRecord& record,
                 const TriggerGroupList& groups, TriggerMatch& match, bool excludeDgvp,
                 EvaluationObserver* observer) {
  PrefetchRules(groups);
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
