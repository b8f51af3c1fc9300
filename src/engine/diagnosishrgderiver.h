#pragma once

#include <array>

#include "engine/enginetexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"

namespace hrg {

// The diagnosis-driven HRG ("DiagHRG") from the primary diagnosis, through
// setting "Core1", kind "ICD".
class DiagnosisHrgDeriver {
 public:
  static constexpr Requirement kTriggersNeed = NeedTriggerKind(kCoreSetting, kDiagnosisKind);
  // What Init binds.
  static constexpr std::array kRequirements = {kTriggersNeed};

  // Unbinds first, then binds; after a false result the deriver stays unbound
  // and Apply returns false without writing. `qualifiers` must outlive it.
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerValueMap* diagnosisTriggers_ = nullptr;
};

}  // namespace hrg
