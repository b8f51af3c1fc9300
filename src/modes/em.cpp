#include "modes/em.h"

#include "records/datarecord.h"
#include "refdata/referencedata.h"

namespace hrg {

// Placeholder until the mode is built: binds nothing and groups nothing.
bool EMProcessor::Init(const ReferenceData&) { return true; }

bool EMProcessor::Process(Spell&) const { return false; }

}  // namespace hrg
