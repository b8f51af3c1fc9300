#pragma once

#include "engine/codedeletelogic.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"

namespace hrg {

// The specialist palliative care unbundled HRG ("HRG*days"), from the
// treatment specialty through setting "USPC1", kind "TRETSPEF", or else from
// the trigger value "SPC3" of setting "USPC3", kind "SPC". A "UZ99" result
// appends nothing. Does not set the gate items. Holds pointers into the
// reference data and to the mode's qualifier lists and code delete logic.
class PalliativeCareDeriver {
 public:
  bool Init(const CodeDeleteLogic& codeDeleteLogic, const QualifierLists& qualifiers,
            const ReferenceData& data);
  void Reset();
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const CodeDeleteLogic* codeDeleteLogic_ = nullptr;
  const TriggerValueMap* specialtyTriggers_ = nullptr;
  const TriggerValueMap* palliativeTriggers_ = nullptr;
};

}  // namespace hrg
