#pragma once

#include <string>

namespace hrg {

class ReferenceData;

// The six loaders, in load order. Each empties its own table, then reads its
// file; false when the file could not be opened or a read error cut it short
// (the records read before the error are kept), with which of the two in
// `failure` when given (kFileNotOpened, kFileCutShort). Emptying the code lists also
// empties the rules, and emptying the rules the triggers and combinations,
// since these point into them. The rule, trigger and combination loaders may
// throw LoadError with one of the messages below.
bool LoadValidationLists(ReferenceData& data, const std::string& path,
                         std::string* failure = nullptr);
bool LoadCodeLists(ReferenceData& data, const std::string& path, std::string* failure = nullptr);
bool LoadRules(ReferenceData& data, const std::string& path, std::string* failure = nullptr);
bool LoadTriggers(ReferenceData& data, const std::string& path, std::string* failure = nullptr);
bool LoadCombinations(ReferenceData& data, const std::string& path, std::string* failure = nullptr);
bool LoadCodeTexts(ReferenceData& data, const std::string& path, std::string* failure = nullptr);

inline constexpr const char* kRuleListMissingMessage =
    "InputRules - Rule list missing from list database";
inline constexpr const char* kTriggerRuleMissingMessage =
    "ImportTriggers  - Rule missing from table";
inline constexpr const char* kCombinationRuleMissingMessage =
    "ImportCombination - Rule missing from table";

inline constexpr const char* kFileNotOpened = "could not be opened";
inline constexpr const char* kFileCutShort = "could not be read to its end";

inline constexpr const char* kValidationListsFile = "ValidationLists.csv.enc";
inline constexpr const char* kCodeListsFile = "Lists.csv.enc";
inline constexpr const char* kRulesFile = "RuleDefs.csv.enc";
inline constexpr const char* kTriggersFile = "TriggerAndRulesToHrg.csv.enc";
inline constexpr const char* kCombinationsFile = "Combination.csv.enc";
inline constexpr const char* kCodeTextsFile = "Code.csv.enc";

}  // namespace hrg
