#pragma once

#include <string_view>

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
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
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  void Reset();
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
