#pragma once

#include <array>
#include <string_view>

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/requirement.h"
#include "refdata/triggers.h"

namespace hrg {

class ReferenceData;

// The emergency medicine trigger setting.
inline constexpr std::string_view kSettingEm = "EM";

// Lets the emergency medicine patient group ("AEPatGroup") replace an HRG that
// the combination search found. Holds pointers to the owner's qualifier lists
// and to the "AEPatGroup" values of setting "EM"; both stay null until Init
// finds them and are valid until the next ReferenceData::Load. Apply keeps no
// state and may run on many threads at once.
class PatientGroupOverride {
 public:
  static constexpr Requirement kPatientGroupsNeed = NeedTriggerKind(kSettingEm, "AEPatGroup");
  // What Init binds.
  static constexpr std::array kRequirements = {kPatientGroupsNeed};

  // Unbinds, then binds both; false when setting "EM" or its kind
  // "AEPatGroup" is missing (the override then does nothing).
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);

  // Replaces the episode's "HRG" with the patient group's HRG; true when it did.
  // Never supplies an HRG where none was found, and ignores a group HRG of
  // "UZ01Z".
  bool Apply(Episode& episode) const;

  bool IsBound() const { return qualifiers_ != nullptr && patientGroups_ != nullptr; }

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerValueMap* patientGroups_ = nullptr;
};

}  // namespace hrg
