#pragma once

#include <array>

#include "engine/codedeletelogic.h"
#include "modes/apc/apctexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"

namespace hrg {

// The specialist palliative care unbundled HRG ("HRG*days"), from the
// treatment specialty through setting "USPC1", kind "TRETSPEF", or else from
// the trigger value "SPC3" of setting "USPC3", kind "SPC". A "UZ99" result
// appends nothing. Does not set the gate items. Holds pointers into the
// reference data and to the mode's qualifier lists and code delete logic.
class PalliativeCareDeriver {
 public:
  static constexpr Requirement kSpecialtyTriggersNeed =
      NeedTriggerKind(apc::kSettingUspc1, apc::kKindTretspef);
  static constexpr Requirement kPalliativeTriggersNeed =
      NeedTriggerKind(apc::kSettingUspc3, apc::kKindSpc);
  // Searched by Apply, not bound: the fall-back for the other specialties.
  static constexpr Requirement kFallbackNeed =
      AsWarning(NeedTriggerValue(apc::kSettingUspc3, apc::kKindSpc, apc::kValueSpc3),
                "palliative care days on other specialties yield nothing");
  // What Init binds (and Apply looks up), in order.
  static constexpr std::array kRequirements = {kSpecialtyTriggersNeed, kPalliativeTriggersNeed,
                                               kFallbackNeed};

  // Unbinds, then binds; false when a table is missing (Apply then derives
  // nothing).
  bool Init(const CodeDeleteLogic& codeDeleteLogic, const QualifierLists& qualifiers,
            const ReferenceData& data);
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const CodeDeleteLogic* codeDeleteLogic_ = nullptr;
  const TriggerValueMap* specialtyTriggers_ = nullptr;
  const TriggerValueMap* palliativeTriggers_ = nullptr;
};

}  // namespace hrg
