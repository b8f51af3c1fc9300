#pragma once

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"

namespace hrg {

// The major trauma candidate "TraumaHRG": from the primary diagnosis through
// setting "Core4", kind "ICD", then refined by the dominant trauma procedure
// ("MTPH" rank, written to "DomTraumaProcedure") through kind "OPCS". Holds
// pointers into the reference data and to the mode's qualifier lists.
class TraumaHrgDeriver {
 public:
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  void Reset();
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerValueMap* diagnosisTriggers_ = nullptr;
  const TriggerValueMap* procedureTriggers_ = nullptr;
  const CodeList* procedureRanks_ = nullptr;
};

}  // namespace hrg
