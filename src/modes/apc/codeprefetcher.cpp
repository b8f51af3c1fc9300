#include "modes/apc/codeprefetcher.h"

#include <cstdint>
#include <string_view>

#include "engine/findtrigger.h"
#include "engine/itemnames.h"
#include "modes/apc/apcitems.h"

namespace hrg {
namespace {

void AddCodeList(std::vector<IndexLines>& tables, const ReferenceData& data,
                 std::string_view name) {
  if (const CodeList* list = data.findCodeList(name)) tables.push_back(list->indexLines());
}

void AddValidationList(std::vector<IndexLines>& tables, const ReferenceData& data,
                       std::string_view name) {
  if (const ValidationList* list = data.findValidationList(name)) {
    tables.push_back(list->indexLines());
  }
}

void AddTriggerValues(std::vector<IndexLines>& tables, const ReferenceData& data,
                      std::string_view setting, std::string_view kind) {
  if (const TriggerValueMap* values = data.findTriggerKind(setting, kind)) {
    tables.push_back(values->indexLines());
  }
}

void PrefetchCodes(const StringList* codes, size_t count, const std::vector<IndexLines>& tables) {
  if (codes == nullptr) return;
  for (size_t i = 0; i < count && i < codes->size(); ++i) {
    const uint64_t hash = HashText((*codes)[i]);
    for (const IndexLines& table : tables) table.prefetch(hash);
  }
}

}  // namespace

void CodePrefetcher::Init(const ReferenceData& data, const QualifierLists& qualifiers,
                          IndexLines procedureSet) {
  Reset();
  AddValidationList(diagnosisTables_, data, apc::kValidationDiagnoses);
  AddCodeList(diagnosisTables_, data, apc::kListDiagHier);
  AddCodeList(diagnosisTables_, data, apc::kListPnco);
  AddTriggerValues(primaryDiagnosisTables_, data, kCoreSetting, kDiagnosisKind);
  AddTriggerValues(primaryDiagnosisTables_, data, apc::kSettingPbc, apc::kKindIcd);
  AddTriggerValues(primaryDiagnosisTables_, data, apc::kSettingTrauma, apc::kKindIcd);
  AddValidationList(procedureTables_, data, apc::kValidationProcedures);
  procedureTables_.push_back(data.combinations.indexLines());
  combinations_ = &data.combinations;
  for (const CodeList* list : qualifiers.lists) procedureTables_.push_back(list->indexLines());
  procedureTables_.push_back(procedureSet);
  AddCodeList(procedureTables_, data, kProcedureHierarchyList);
  AddCodeList(procedureTables_, data, apc::kListTraumaRanks);
  AddTriggerValues(procedureTables_, data, kCoreSetting, kProcedureKind);
  AddTriggerValues(procedureTables_, data, apc::kSettingTrauma, kProcedureKind);
}

void CodePrefetcher::Reset() {
  combinations_ = nullptr;
  diagnosisTables_.clear();
  primaryDiagnosisTables_.clear();
  procedureTables_.clear();
}

void CodePrefetcher::Prefetch(const Spell& spell) const {
  for (const Episode& episode : spell.episodes) {
    const StringList* diagnoses = episode.findArrayItem(kDiagnosisItem);
    PrefetchCodes(diagnoses, 1, primaryDiagnosisTables_);
    PrefetchCodes(diagnoses, SIZE_MAX, diagnosisTables_);
    PrefetchCodes(episode.findArrayItem(kProcedureItem), SIZE_MAX, procedureTables_);
  }
}

void CodePrefetcher::PrefetchCombinationRules(const Episode& episode) const {
  const StringList* procedures = episode.findArrayItem(kProcedureItem);
  if (combinations_ == nullptr || procedures == nullptr) return;
  for (const std::string& code : *procedures) {
    const CombinationEntryList* entries = FindTextPtr(*combinations_, code);
    if (entries == nullptr) continue;
    for (const CombinationEntry& entry : *entries) PrefetchRule(entry.rule);
  }
}

}  // namespace hrg
