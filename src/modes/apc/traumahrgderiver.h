#pragma once

#include <array>

#include "modes/apc/apctexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"

namespace hrg {

// The major trauma candidate "TraumaHRG": from the primary diagnosis through
// setting "Core4", kind "ICD", then refined by the dominant trauma procedure
// ("MTPH" rank, written to "DomTraumaProcedure") through kind "OPCS". Holds
// pointers into the reference data and to the mode's qualifier lists.
class TraumaHrgDeriver {
 public:
  static constexpr Requirement kDiagnosisTriggersNeed =
      NeedTriggerKind(apc::kSettingTrauma, apc::kKindIcd);
  static constexpr Requirement kProcedureTriggersNeed =
      NeedTriggerKind(apc::kSettingTrauma, kKindOpcs);
  static constexpr Requirement kRanksNeed = NeedCodeList(apc::kListTraumaRanks);
  // What Init binds, in order.
  static constexpr std::array kRequirements = {kDiagnosisTriggersNeed, kProcedureTriggersNeed,
                                               kRanksNeed};

  // Unbinds, then binds; false when a table is missing (Apply then derives
  // nothing).
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerValueMap* diagnosisTriggers_ = nullptr;
  const TriggerValueMap* procedureTriggers_ = nullptr;
  const CodeList* procedureRanks_ = nullptr;
};

}  // namespace hrg
