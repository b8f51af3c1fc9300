#include "modes/acc.h"

#include "records/datarecord.h"
#include "refdata/referencedata.h"

namespace hrg {

// Placeholder until the mode is built: binds nothing and groups nothing.
bool ACCProcessor::Init(const ReferenceData&) { return true; }

bool ACCProcessor::Process(Spell&) const { return false; }

}  // namespace hrg
