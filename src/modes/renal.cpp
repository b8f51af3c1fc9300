#include "modes/renal.h"

#include "records/datarecord.h"
#include "refdata/referencedata.h"

namespace hrg {

// Placeholder until the mode is built: binds nothing and groups nothing.
bool RenalProcessor::Init(const ReferenceData&) { return true; }

bool RenalProcessor::Process(Spell&) const { return false; }

}  // namespace hrg
