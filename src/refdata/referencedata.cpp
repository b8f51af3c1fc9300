/*
 * Fills the reference tables from their files and answers lookups in them. Load runs the loaders
 * in dependency order, because later tables keep pointers into earlier ones. The find methods and
 * BuildQualifierLists hand out pointers into those same tables, so their results must be fetched
 * again after another Load.
 */
#include "refdata/referencedata.h"

#include <utility>

#include "refdata/loaders.h"

namespace hrg {

bool ReferenceData::Load(const std::string& directory) {
  // Order matters: rules name code lists, triggers and combinations name rules.
  // Rules kept from an earlier load search their lists directly until the
  // lists are complete again.
  SealRuleLists(rules, false);
  bool result = true;
  // The loader call stands left of && so that it runs even after an earlier file failed; with the
  // operands swapped, one false would skip the remaining files.
  result = LoadValidationLists(*this, directory + kValidationListsFile) && result;
  result = LoadCodeLists(*this, directory + kCodeListsFile) && result;
  result = LoadRules(*this, directory + kRulesFile) && result;
  result = LoadTriggers(*this, directory + kTriggersFile) && result;
  result = LoadCombinations(*this, directory + kCombinationsFile) && result;
  result = LoadCodeTexts(*this, directory + kCodeTextsFile) && result;
  // Runs even when a file could not be read, but a LoadError leaves before this step.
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

// Stores pointers into the code lists of `data`, not copies. If only "Site" is missing, the result
// is false with "Approach" already stored.
bool BuildQualifierLists(QualifierLists& qualifiers, const ReferenceData& data) {
  qualifiers.clear();
  const CodeList* approach = data.findCodeList("Approach");
  if (!approach) return false;
  qualifiers.lists.push_back(approach);
  const CodeList* site = data.findCodeList("Site");
  if (!site) return false;
  qualifiers.lists.push_back(site);
  return true;
}

}  // namespace hrg
