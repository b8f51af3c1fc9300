#include "engine/findtrigger.h"

#include "base/prefetch.h"
#include "engine/triggerprefilter.h"
#include "refdata/evaluationobserver.h"
#include "refdata/ruleevaluation.h"

namespace hrg {

// A rule and its first definition span several cache lines (the list's
// filter lies past the first). Rules are asked for a step or two before their
// search, so into the nearest cache.
void PrefetchRule(const Rule* rule) {
  if (rule != nullptr) PrefetchLines(rule, sizeof(Rule) / kCacheLineBytes);
}

void PrefetchTriggerRules(const TriggerGroupList& groups) {
  for (const TriggerGroup& group : groups) {
    PrefetchRule(group.gate);
    for (const TriggerEntry& entry : group.entries) PrefetchRule(entry.rule);
  }
}

void PrefetchTriggerValue(const TriggerValueMap& values, std::string_view value) {
  if (const TriggerGroupList* groups = FindTextPtr(values, value)) PrefetchTriggerRules(*groups);
}

void PrefetchFirstValue(const TriggerValueMap* values, const DataRecord& record,
                        std::string_view arrayItem) {
  if (values == nullptr) return;
  const StringList* elements = record.findArrayItem(arrayItem);
  if (elements == nullptr || elements->empty()) return;
  PrefetchTriggerValue(*values, elements->front());
}

void PrefetchTriggerArrays(const TriggerValueMap& values, std::string_view value) {
  const TriggerGroupList* groups = FindTextPtr(values, value);
  if (groups == nullptr || groups->empty()) return;
  if (const TriggerGroup* rest = groups->restData()) PrefetchLines(rest, 2);
  if (const TriggerEntry* rest = groups->front().entries.restData()) PrefetchLines(rest, 2);
}

// The rules are not asked for here: right before their evaluation, asking for
// them gains nothing measurable. The steps that know their trigger value
// early ask for its rules a few steps ahead (PrefetchTriggerValue).
bool FindTrigger(const QualifierLists& qualifiers, DataRecord& record,
                 const TriggerGroupList& groups, TriggerMatch& match, bool excludeDgvp,
                 EvaluationObserver* observer) {
  if (observer) observer->OnTriggerSearch(groups);
  RecordReads reads(record);
  for (size_t index = 0; index < groups.size(); ++index) {
    const TriggerGroup& group = groups[index];
    const bool gateHolds = EvaluateRule(qualifiers, reads, group.gate, excludeDgvp, observer);
    if (observer) observer->OnGate(group, index, gateHolds);
    if (!gateHolds) continue;
    for (const TriggerEntry& entry : group.entries) {
      const bool entryHolds = EvaluateRule(qualifiers, reads, entry.rule, excludeDgvp, observer);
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

bool FindTrigger(const TriggerPrefilter& prefilter, const QualifierLists& qualifiers,
                 DataRecord& record, const TriggerGroupList& groups, TriggerMatch& match,
                 bool excludeDgvp) {
  if (!prefilter.builtFor(groups)) {
    return FindTrigger(qualifiers, record, groups, match, excludeDgvp);
  }
  const TriggerPrefilter::Candidates candidates = prefilter.Collect(record);
  RecordReads reads(record);
  size_t place = 0;
  for (const TriggerGroup& group : groups) {
    const size_t gatePlace = place;
    place += 1 + group.entries.size();
    if (!candidates.test(gatePlace)) continue;
    if (!EvaluateRule(qualifiers, reads, group.gate, excludeDgvp)) continue;
    size_t entryPlace = gatePlace;
    for (const TriggerEntry& entry : group.entries) {
      ++entryPlace;
      if (!candidates.test(entryPlace)) continue;
      if (!EvaluateRule(qualifiers, reads, entry.rule, excludeDgvp)) continue;
      match = TriggerMatch{&group, &entry};
      return true;
    }
  }
  match = TriggerMatch{};
  return false;
}

}  // namespace hrg
