#pragma once

#include <array>

#include "modes/apc/apctexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"

namespace hrg {

// The patient-based classification "PBC" from the primary diagnosis (of an
// episode) or from "PDiag" (of a spell record), through setting "PBC1", kind
// "ICD". "PBC" is inserted, so a value the record already has stays; without
// a diagnosis, a binding or a match it is "PBC02U1". Holds pointers into the
// reference data and to the mode's qualifier lists.
class PbcDeriver {
 public:
  static constexpr Requirement kPbcTriggersNeed = NeedTriggerKind(apc::kSettingPbc, apc::kKindIcd);
  // What Init binds.
  static constexpr std::array kRequirements = {kPbcTriggersNeed};

  // Unbinds, then binds; false when the triggers are missing (every record
  // then gets the fallback).
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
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
