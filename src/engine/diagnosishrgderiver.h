#pragma once

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"

namespace hrg {

// The diagnosis-driven HRG ("DiagHRG") from the primary diagnosis, through
// setting "Core1", kind "ICD".
class DiagnosisHrgDeriver {
 public:
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  void Reset();
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerValueMap* diagnosisTriggers_ = nullptr;
};

}  // namespace hrg
