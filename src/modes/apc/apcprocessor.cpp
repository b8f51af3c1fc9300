#include "modes/apc/apcprocessor.h"

#include "records/datarecord.h"
#include "refdata/referencedata.h"

namespace hrg {

// Placeholder until the mode is built: binds nothing and groups nothing.
bool APCProcessor::Init(const ReferenceData&) { return true; }

bool APCProcessor::Process(Spell&) const { return false; }

}  // namespace hrg
