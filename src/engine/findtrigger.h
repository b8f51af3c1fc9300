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
