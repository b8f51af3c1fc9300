#pragma once

#include <array>
#include <string_view>

#include "modes/outpatienttexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"
#include "refdata/triggers.h"

namespace hrg {

// Chooses an attendance's "HRG" and "GroupingMethodFlag": "UZ01Z"/"U" when it
// has errors; the procedure-driven HRG ("P"); the HRG of its highest-ranked
// "X62" code ("P"); the general default ("G"); or the attendance-type HRG
// "WF01A" to "WF02D" ("O").
//
// Init binds the tables (valid until the next ReferenceData::Load); until it
// has succeeded Apply does nothing.
class OutpatientHrgDecision {
 public:
  static constexpr Requirement kHierarchyNeed = NeedCodeList(kListProcedureHierarchy);
  static constexpr Requirement kProcedureTriggersNeed = NeedTriggerKind(kCoreSetting, kKindOpcs);
  static constexpr Requirement kDefaultTriggersNeed = NeedTriggerKind("Core5", kKindDefault);
  // Searched by Apply, not bound: without it there is no general default.
  static constexpr Requirement kGeneralDefaultNeed = AsWarning(
      NeedTriggerValue("Core5", kKindDefault, "0"), "the general default rules are never searched");
  // What Init binds (and Apply looks up), in order.
  static constexpr std::array kRequirements = {kHierarchyNeed, kProcedureTriggersNeed,
                                               kDefaultTriggersNeed, kGeneralDefaultNeed};

  // Unbinds, then binds the tables; false, and not ready, when one is
  // missing.
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  bool ready() const { return ready_; }

  void Apply(Episode& episode) const;

 private:
  // The HRG of the highest-ranked "X62" code; false when none matched.
  bool DecideByX62Code(Episode& episode) const;
  // The general default of value "0"; false when it did not match.
  bool DecideByDefault(Episode& episode) const;

  bool ready_ = false;
  const QualifierLists* qualifiers_ = nullptr;
  const CodeList* procedureHierarchy_ = nullptr;
  const TriggerValueMap* procedureTriggers_ = nullptr;
  const TriggerValueMap* defaultTriggers_ = nullptr;
};

// The attendance-type HRG of a first-attendance value, with or without an
// "X622" or "X623" procedure.
std::string_view AttendanceTypeHrg(std::string_view firstAttendance, bool hasX622OrX623);

}  // namespace hrg
