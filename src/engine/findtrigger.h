#pragma once

#include <string_view>

#include "records/datarecord.h"
#include "records/itemnames.h"
#include "refdata/codelists.h"
#include "refdata/ruleevaluation.h"
#include "refdata/triggers.h"

namespace hrg {

class EvaluationObserver;
class TriggerPrefilter;

struct TriggerMatch {
  const TriggerGroup* group = nullptr;
  const TriggerEntry* entry = nullptr;
};

// Starts loading all of a rule's lines (null: nothing).
void PrefetchRule(const Rule* rule);
// Starts loading every rule that a search of `groups` may evaluate (all of
// each rule's lines). The rules are reached through pointers into tables far
// larger than the cache; evaluated one after the other, each rule's first
// load would wait for the rule before.
void PrefetchTriggerRules(const TriggerGroupList& groups);
// The same for the groups of `value` in `values`, when it has any; a step
// that knows its trigger value early calls it well before its search.
void PrefetchTriggerValue(const TriggerValueMap& values, std::string_view value);
// The same for the first element of the record's array item `arrayItem`, the
// value the diagnosis-led steps search for; nothing when `values` is null or
// the item is absent or empty.
void PrefetchFirstValue(const TriggerValueMap* values, const DataRecord& record,
                        std::string_view arrayItem);
// The step before those: starts loading the first lines of the arrays that
// hold the groups of `value` after the first and the first group's entries
// after the first. Finding the rules then waits for no array of the first
// group (and for one array of groups at most). It reads the value's entry:
// call it once that entry's lines have been asked for and have had time to
// arrive (CodePrefetcher::PrefetchEntries).
void PrefetchTriggerArrays(const TriggerValueMap& values, std::string_view value);

// The first group (in list order) whose gate holds and that has an entry whose
// rule holds, with its first such entry. False, and a null match, otherwise.
bool FindTrigger(const QualifierLists& qualifiers, DataRecord& record,
                 const TriggerGroupList& groups, TriggerMatch& match, bool excludeDgvp,
                 EvaluationObserver* observer = nullptr);

// The same search of a list that `prefilter` was built for, evaluating only
// the rules that the record's codes leave possible; the result is the same.
// A list the prefilter was not built for is searched in full.
bool FindTrigger(const TriggerPrefilter& prefilter, const QualifierLists& qualifiers,
                 DataRecord& record, const TriggerGroupList& groups, TriggerMatch& match,
                 bool excludeDgvp);

}  // namespace hrg
