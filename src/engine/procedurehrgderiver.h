#pragma once

#include <array>

#include "engine/enginetexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"

namespace hrg {

// The dominant procedure ("DGVP", by "ProcHier" rank) and the procedure-driven
// HRG ("ProcHRG") through setting "Core1", kind "OPCS".
class ProcedureHrgDeriver {
 public:
  static constexpr Requirement kTriggersNeed = NeedTriggerKind(kCoreSetting, kProcedureKind);
  static constexpr Requirement kHierarchyNeed = NeedCodeList(kProcedureHierarchyList);
  // What Init binds, in order.
  static constexpr std::array kRequirements = {kTriggersNeed, kHierarchyNeed};

  // Unbinds first, then binds; after a false result the deriver stays unbound
  // and Apply returns false without writing. `qualifiers` must outlive it.
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  bool Apply(DataRecord& record) const;

 private:
  bool ready_ = false;
  const QualifierLists* qualifiers_ = nullptr;
  const CodeList* procedureHierarchy_ = nullptr;
  const TriggerValueMap* procedureTriggers_ = nullptr;
};

}  // namespace hrg
