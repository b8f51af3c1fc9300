#include "refdata/referencedata.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "refdata/loaders.h"
#include "refdata/requirement.h"
#include "refdata/tablefile.h"

namespace hrg {

bool ReferenceData::Load(const std::string& directory, std::string* problems) {
  // One folder for all six files, even if the path is switched meanwhile.
  const TableFolder folder(directory);
  // A reason shared by several files (an empty key) is given once.
  std::vector<std::string> reported;
  const auto report = [problems, &reported](const std::string& problem) {
    if (problems == nullptr) return;
    if (std::find(reported.begin(), reported.end(), problem) != reported.end()) return;
    reported.push_back(problem);
    if (!problems->empty()) problems->append(kProblemSeparator);
    problems->append(problem);
  };
  // A folder that cannot be opened fails every file for the same reason.
  if (!folder.problem().empty()) report(folder.problem());
  std::string problem;
  const auto load = [&](auto loader, const char* fileName) {
    problem.clear();
    const bool loaded = loader(*this, folder.Open(fileName), &problem);
    if (!loaded && folder.problem().empty()) report(problem);
    return loaded;
  };
  // Order matters: rules name code lists, triggers and combinations name rules.
  // Rules kept from an earlier load search their lists directly until the
  // lists are complete again.
  SealRuleLists(rules, false);
  bool result = true;
  result = load(LoadValidationLists, kValidationListsFile) && result;
  result = load(LoadCodeLists, kCodeListsFile) && result;
  result = load(LoadRules, kRulesFile) && result;
  result = load(LoadTriggers, kTriggersFile) && result;
  result = load(LoadCombinations, kCombinationsFile) && result;
  result = load(LoadCodeTexts, kCodeTextsFile) && result;
  SealRuleLists(rules);
  return result;
}

void ReferenceData::swap(ReferenceData& other) noexcept {
  tableKey.swap(other.tableKey);
  validationLists.swap(other.validationLists);
  codeLists.swap(other.codeLists);
  rules.swap(other.rules);
  triggers.swap(other.triggers);
  combinations.swap(other.combinations);
  codeTexts.swap(other.codeTexts);
}

const CodeList* ReferenceData::findCodeList(std::string_view name) const {
  return FindTextPtr(codeLists, name);
}

const ValidationList* ReferenceData::findValidationList(std::string_view name) const {
  return FindTextPtr(validationLists, name);
}

const TriggerKindMap* ReferenceData::findTriggerSetting(std::string_view setting) const {
  return FindTextPtr(triggers, setting);
}

const TriggerValueMap* ReferenceData::findTriggerKind(std::string_view setting,
                                                      std::string_view kind) const {
  // The search goes from setting to kind to value, and the first missing key ends it with null.
  const TriggerKindMap* kinds = findTriggerSetting(setting);
  return kinds ? FindTextPtr(*kinds, kind) : nullptr;
}

const TriggerGroupList* ReferenceData::findTriggerValue(std::string_view setting,
                                                        std::string_view kind,
                                                        std::string_view value) const {
  const TriggerValueMap* values = findTriggerKind(setting, kind);
  return values ? FindTextPtr(*values, value) : nullptr;
}

bool BuildQualifierLists(QualifierLists& qualifiers, const ReferenceData& data) {
  qualifiers.clear();
  const CodeList* approach = FindCodeList(data, kApproachListNeed);
  if (!approach) return false;
  qualifiers.lists.push_back(approach);
  const CodeList* site = FindCodeList(data, kSiteListNeed);
  if (!site) return false;
  qualifiers.lists.push_back(site);
  return true;
}

}  // namespace hrg
