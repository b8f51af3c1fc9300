#pragma once

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/rules.h"

namespace hrg {

class EvaluationObserver;  // refdata/evaluationobserver.h

// Decides one rule for one record: true when every definition holds (a rule
// without definitions holds; a null rule does not). Reads the record's items,
// the code lists and the qualifier lists; reading an item may create it empty.
// `observer`, when set, is told of every definition and rule decided.
bool EvaluateRule(const QualifierLists& qualifiers, DataRecord& record, const Rule* rule,
                  bool excludeDgvp, EvaluationObserver* observer = nullptr);

}  // namespace hrg
