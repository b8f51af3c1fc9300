#pragma once

#include <array>
#include <string_view>

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/requirement.h"
#include "refdata/triggers.h"

namespace hrg {

class ReferenceData;

// Derives the adult critical care HRG from the unit function ("ACC_CCUF")
// with the trigger values of setting "ACC1", kind "ACC_CCUF". Holds pointers
// to the owner's qualifier lists and to those values; both stay null until
// Init finds them and are valid until the next ReferenceData::Load. Apply
// keeps no state and may run on many threads at once.
class UnitFunctionLookup {
 public:
  static constexpr Requirement kUnitFunctionsNeed = NeedTriggerKind("ACC1", "ACC_CCUF");
  // What Init binds.
  static constexpr std::array kRequirements = {kUnitFunctionsNeed};

  // Unbinds, then binds both; false when setting "ACC1" or its kind
  // "ACC_CCUF" is missing (the lookup then stays unbound).
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);

  // Sets the episode's "HRG" from the first matching entry and files the
  // "UZ13" grouping error when the entry carries it. False only when the
  // lookup is not bound; finding no HRG is not a failure.
  bool Apply(Episode& episode) const;

  bool IsBound() const { return qualifiers_ != nullptr && unitFunctions_ != nullptr; }

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerValueMap* unitFunctions_ = nullptr;
};

}  // namespace hrg
