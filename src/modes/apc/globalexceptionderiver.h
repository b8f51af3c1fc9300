#pragma once

#include <array>

#include "engine/triggerprefilter.h"
#include "modes/apc/apctexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"

namespace hrg {

// The global-exception candidate "ExceptHRG" from the triggers of setting
// "Core5", kind "Default", value "0". A chapter U result files a free-text
// error against "EPISODE". Holds pointers into the reference data and to the
// mode's qualifier lists.
class GlobalExceptionDeriver {
 public:
  static constexpr Requirement kExceptionTriggersNeed =
      NeedTriggerValue(apc::kSettingException, kKindDefault, apc::kValueDefault);
  // What Init binds.
  static constexpr std::array kRequirements = {kExceptionTriggersNeed};

  // Unbinds, then binds; false when the triggers are missing (Apply then
  // derives nothing).
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerGroupList* exceptionTriggers_ = nullptr;
  // Every record is searched in the whole list.
  TriggerPrefilter prefilter_;
};

}  // namespace hrg
