#include "modes/pcc.h"

#include "records/datarecord.h"
#include "refdata/referencedata.h"

namespace hrg {

// Placeholder until the mode is built: binds nothing and groups nothing.
bool PCCProcessor::Init(const ReferenceData&) { return true; }

bool PCCProcessor::Process(Spell&) const { return false; }

}  // namespace hrg
