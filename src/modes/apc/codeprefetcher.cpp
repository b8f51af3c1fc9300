#include "modes/apc/codeprefetcher.h"

#include <cstdint>

#include "engine/findtrigger.h"
#include "engine/itemnames.h"
#include "modes/apc/apcitems.h"

namespace hrg {
namespace {

// Adds the index lines of `table`, when the reference data has it.
template <typename Table>
void AddTable(std::vector<IndexLines>& tables, const Table* table) {
  if (table != nullptr) tables.push_back(table->indexLines());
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
  AddTable(diagnosisTables_, data.findValidationList(apc::kValidationDiagnoses));
  AddTable(diagnosisTables_, data.findCodeList(apc::kListPnco));
  // The spell step ranks each episode by its first diagnosis alone.
  diagnosisHierarchy_ = data.findCodeList(apc::kListDiagHier);
  AddTable(primaryDiagnosisTables_, diagnosisHierarchy_);
  AddTable(primaryDiagnosisTables_, data.findTriggerKind(kCoreSetting, kDiagnosisKind));
  AddTable(primaryDiagnosisTables_, data.findTriggerKind(apc::kSettingPbc, apc::kKindIcd));
  AddTable(primaryDiagnosisTables_, data.findTriggerKind(apc::kSettingTrauma, apc::kKindIcd));
  AddTable(procedureTables_, data.findValidationList(apc::kValidationProcedures));
  AddTable(procedureTables_, &data.combinations);
  combinations_ = &data.combinations;
  for (const CodeList* list : qualifiers.lists) AddTable(procedureTables_, list);
  procedureTables_.push_back(procedureSet);
  AddTable(procedureTables_, data.findCodeList(kProcedureHierarchyList));
  AddTable(procedureTables_, data.findCodeList(apc::kListTraumaRanks));
  AddTable(procedureTables_, data.findTriggerKind(kCoreSetting, kProcedureKind));
  AddTable(procedureTables_, data.findTriggerKind(apc::kSettingTrauma, kProcedureKind));
}

void CodePrefetcher::Reset() {
  combinations_ = nullptr;
  diagnosisHierarchy_ = nullptr;
  diagnosisTables_.clear();
  primaryDiagnosisTables_.clear();
  procedureTables_.clear();
}

void CodePrefetcher::Prefetch(const Episode& episode) const {
  const StringList* diagnoses = episode.findArrayItem(kDiagnosisItem);
  PrefetchCodes(diagnoses, 1, primaryDiagnosisTables_);
  PrefetchCodes(diagnoses, SIZE_MAX, diagnosisTables_);
  PrefetchCodes(episode.findArrayItem(kProcedureItem), SIZE_MAX, procedureTables_);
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

void CodePrefetcher::PrefetchSpellRanks(const Spell& spell) const {
  if (diagnosisHierarchy_ == nullptr) return;
  for (const Episode& episode : spell.episodes) {
    const StringList* diagnoses = episode.findArrayItem(kDiagnosisItem);
    if (diagnoses == nullptr || diagnoses->empty()) continue;
    if (const int32_t* rank = FindCode(*diagnosisHierarchy_, diagnoses->front())) {
      __builtin_prefetch(rank);
    }
  }
}

}  // namespace hrg
