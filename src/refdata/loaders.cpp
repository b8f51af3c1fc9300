#include "refdata/loaders.h"

#include "refdata/referencedata.h"

namespace hrg {

// Placeholders until the table files are read: every load fails.
bool LoadValidationLists(ReferenceData&, const std::string&) { return false; }
bool LoadCodeLists(ReferenceData&, const std::string&) { return false; }
bool LoadRules(ReferenceData&, const std::string&) { return false; }
bool LoadTriggers(ReferenceData&, const std::string&) { return false; }
bool LoadCombinations(ReferenceData&, const std::string&) { return false; }
bool LoadCodeTexts(ReferenceData&, const std::string&) { return false; }

}  // namespace hrg
