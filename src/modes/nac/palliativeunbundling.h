#pragma once

#include <array>

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"
#include "refdata/triggers.h"

namespace hrg {

// The specialist palliative care HRG of an attendance, keyed by its treatment
// function "TRETSPEF" in setting "USPC2", multiplied by "SPCDAYS".
//
// Init binds the value map (valid until the next ReferenceData::Load); until
// it has succeeded Apply does nothing.
class PalliativeUnbundling {
 public:
  static constexpr Requirement kPalliativeNeed = NeedTriggerKind("USPC2", "TRETSPEF");
  // What Init binds.
  static constexpr std::array kRequirements = {kPalliativeNeed};

  // Unbinds, then binds the value map; false, and not ready, when it is
  // missing.
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  bool ready() const { return palliativeTriggers_ != nullptr; }

  // Appends "hrg*days" to "UnbundledHRG" on a match other than "UZ99".
  void Apply(Episode& episode) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerValueMap* palliativeTriggers_ = nullptr;
};

}  // namespace hrg
