#pragma once

#include <array>

#include "engine/triggerprefilter.h"
#include "modes/apc/apctexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"

namespace hrg {

// The burns candidate "BurnHRG": the first-stage triggers of setting "Core7",
// kind "Default", value "0", refined through setting "Core3", kind "HRG6" by
// the intermediate code that a first-stage entry outside chapter U carries in
// its error column. A chapter U entry with error "UZ15" files that error.
// Uses the gate items the earlier steps left. Holds pointers into the
// reference data and to the mode's qualifier lists.
class BurnsHrgDeriver {
 public:
  static constexpr Requirement kBurnsTriggersNeed =
      NeedTriggerValue(apc::kSettingBurns, kKindDefault, apc::kValueDefault);
  static constexpr Requirement kRefinementTriggersNeed =
      NeedTriggerKind(apc::kSettingBurnsRefinement, apc::kKindHrg6);
  // What Init binds, in order.
  static constexpr std::array kRequirements = {kBurnsTriggersNeed, kRefinementTriggersNeed};

  // Unbinds, then binds; false when a table is missing (Apply then derives
  // nothing).
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerGroupList* burnsTriggers_ = nullptr;
  const TriggerValueMap* refinementTriggers_ = nullptr;
  // Every record is searched in the whole first-stage list.
  TriggerPrefilter prefilter_;
};

}  // namespace hrg
