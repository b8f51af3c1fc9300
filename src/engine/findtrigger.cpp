/*
 * Searches a trigger list for the first group whose gate holds and that has an entry whose rule
 * holds. One overload evaluates the rules in order and can report each step to an observer. The
 * other asks a prefilter which rules are possible and skips the rest, falling back to the first
 * overload for a list the prefilter was not built for.
 */
#include "engine/findtrigger.h"

#include "base/prefetch.h"
#include "engine/triggerprefilter.h"
#include "refdata/evaluationobserver.h"
#include "refdata/ruleevaluation.h"

namespace hrg {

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
      // When no entry of a group holds, the search moves on to the next group, although this gate
      // held.
      if (!entryHolds) continue;
      // The match points into the caller's list, so it is valid only as long as that list is
      // unchanged.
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
  // Candidate places are positions in one particular list, so they would select the wrong rules in
  // another.
  if (!prefilter.builtFor(groups)) {
    return FindTrigger(qualifiers, record, groups, match, excludeDgvp);
  }
  const TriggerPrefilter::Candidates candidates = prefilter.Collect(record);
  RecordReads reads(record);
  size_t place = 0;
  for (const TriggerGroup& group : groups) {
    const size_t gatePlace = place;
    // Advanced before the skips below, so that places stay in step with the list. With groups of
    // two and one entries, the gates are at 0 and 3 and the entries at 1, 2 and 4.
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
