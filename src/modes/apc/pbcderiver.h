#pragma once

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"

namespace hrg {

// The patient-based classification "PBC" from the primary diagnosis (of an
// episode) or from "PDiag" (of a spell record), through setting "PBC1", kind
// "ICD". "PBC" is inserted, so a value the record already has stays; without
// a diagnosis, a binding or a match it is "PBC02U1". Holds pointers into the
// reference data and to the mode's qualifier lists.
class PbcDeriver {
 public:
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  void Reset();
  // Episode form: the first element of "Diagnosis".
  bool Apply(DataRecord& record) const;
  // Spell form: the value of "PDiag".
  bool ApplySpell(DataRecord& record) const;

 private:
  bool Classify(DataRecord& record, std::string_view diagnosis) const;

  const QualifierLists* qualifiers_ = nullptr;
  const TriggerValueMap* pbcTriggers_ = nullptr;
};

}  // namespace hrg
