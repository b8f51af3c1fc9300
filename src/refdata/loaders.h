#pragma once

#include <string>

#include "refdata/tablefile.h"

namespace hrg {

class ReferenceData;

// The six loaders, in load order. Each empties its own table, then reads
// `file`; false when the file did not open (missing, not a regular file) or
// reading stopped early on a read error or on a record beyond the reader's
// limits (the records read before are kept). `problem`, when not null, then
// receives why, naming the file. Emptying the code lists also empties the
// rules, and emptying the rules the triggers and combinations, since these
// point into them. The rule, trigger and combination loaders may throw
// LoadError with one of the messages below.
bool LoadValidationLists(ReferenceData& data, TableFile file, std::string* problem);
bool LoadCodeLists(ReferenceData& data, TableFile file, std::string* problem);
bool LoadRules(ReferenceData& data, TableFile file, std::string* problem);
bool LoadTriggers(ReferenceData& data, TableFile file, std::string* problem);
bool LoadCombinations(ReferenceData& data, TableFile file, std::string* problem);
bool LoadCodeTexts(ReferenceData& data, TableFile file, std::string* problem);

inline constexpr const char* kRuleListMissingMessage =
    "InputRules - Rule list missing from list database";
inline constexpr const char* kTriggerRuleMissingMessage =
    "ImportTriggers  - Rule missing from table";
inline constexpr const char* kCombinationRuleMissingMessage =
    "ImportCombination - Rule missing from table";


inline constexpr const char* kValidationListsFile = "ValidationLists.csv.enc";
inline constexpr const char* kCodeListsFile = "Lists.csv.enc";
inline constexpr const char* kRulesFile = "RuleDefs.csv.enc";
inline constexpr const char* kTriggersFile = "TriggerAndRulesToHrg.csv.enc";
inline constexpr const char* kCombinationsFile = "Combination.csv.enc";
inline constexpr const char* kCodeTextsFile = "Code.csv.enc";

}  // namespace hrg
