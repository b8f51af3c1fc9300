#include "refdata/referencedata.h"

#include <utility>

#include "refdata/loaders.h"
#include "refdata/requirement.h"

namespace hrg {

bool ReferenceData::Load(const std::string& directory, std::string* failure) {
  if (failure) failure->clear();
  // Each file that cannot be read adds "<file> <reason> (<path>)" to `failure`.
  const auto load = [this, &directory, failure](auto loader, const char* file) {
    const std::string path = directory + file;
    std::string reason;
    if (loader(*this, path, &reason)) return true;
    if (failure) {
      if (!failure->empty()) *failure += "; ";
      *failure += std::string(file) + " " + reason + " (" + path + ")";
    }
    return false;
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
