#include "modes/nac.h"

#include "records/datarecord.h"
#include "refdata/referencedata.h"

namespace hrg {

// Placeholder until the mode is built: binds nothing and groups nothing.
bool NACProcessor::Init(const ReferenceData&) { return true; }

bool NACProcessor::Process(Spell&) const { return false; }

}  // namespace hrg
