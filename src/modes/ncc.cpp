#include "modes/ncc.h"

#include "records/datarecord.h"
#include "refdata/referencedata.h"

namespace hrg {

// Placeholder until the mode is built: binds nothing and groups nothing.
bool NCCProcessor::Init(const ReferenceData&) { return true; }

bool NCCProcessor::Process(Spell&) const { return false; }

}  // namespace hrg
