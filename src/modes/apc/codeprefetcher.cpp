#include "modes/apc/codeprefetcher.h"

#include <cstdint>

#include "base/prefetch.h"
#include "engine/enginetexts.h"
#include "engine/findtrigger.h"
#include "modes/apc/apctexts.h"
#include "records/itemnames.h"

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
  *this = CodePrefetcher();  // nothing of an earlier Init stays bound
  AddTable(diagnosisValidationTables_, data.findValidationList(apc::kValidationDiagnoses));
  AddTable(procedureValidationTables_, data.findValidationList(apc::kValidationProcedures));
  AddTable(diagnosisTables_, data.findCodeList(apc::kListPnco));
  // The spell step ranks each episode by its first diagnosis alone.
  diagnosisHierarchy_ = data.findCodeList(apc::kListDiagHier);
  AddTable(primaryDiagnosisTables_, diagnosisHierarchy_);
  for (const TriggerValueMap* values : {data.findTriggerKind(kCoreSetting, kDiagnosisKind),
                                        data.findTriggerKind(apc::kSettingPbc, apc::kKindIcd),
                                        data.findTriggerKind(apc::kSettingTrauma, apc::kKindIcd)}) {
    AddTable(primaryDiagnosisTables_, values);
    if (values != nullptr) primaryDiagnosisValues_.push_back(values);
  }
  AddTable(procedureTables_, &data.combinations);
  combinations_ = &data.combinations;
  for (const CodeList* list : qualifiers.lists) AddTable(procedureTables_, list);
  procedureTables_.push_back(procedureSet);
  procedureHierarchy_ = data.findCodeList(kProcedureHierarchyList);
  AddTable(procedureTables_, procedureHierarchy_);
  procedureValues_ = data.findTriggerKind(kCoreSetting, kProcedureKind);
  AddTable(procedureTables_, procedureValues_);
  // The trauma step ranks the procedures, and searches the trauma procedure
  // values, only for an episode whose first diagnosis is a trauma trigger:
  // asking for those lines for every episode cost more than it saved
  // (measured: 1% of a spell's time, with one record in seven ranked).
}

void CodePrefetcher::Prefetch(const Episode& episode) const {
  const StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
  const StringList* procedures = episode.findArrayItem(kItemProcedure);
  // Validation comes first: its lines are asked for before the others.
  PrefetchCodes(diagnoses, SIZE_MAX, diagnosisValidationTables_);
  PrefetchCodes(procedures, SIZE_MAX, procedureValidationTables_);
  PrefetchCodes(diagnoses, 1, primaryDiagnosisTables_);
  PrefetchCodes(diagnoses, SIZE_MAX, diagnosisTables_);
  PrefetchCodes(procedures, SIZE_MAX, procedureTables_);
}

void CodePrefetcher::PrefetchCombinationRules(const Episode& episode) const {
  const StringList* procedures = episode.findArrayItem(kItemProcedure);
  if (combinations_ == nullptr || procedures == nullptr) return;
  for (const std::string& code : *procedures) {
    const CombinationEntryList* entries = FindTextPtr(*combinations_, code);
    if (entries == nullptr) continue;
    for (const CombinationEntry& entry : *entries) PrefetchRule(entry.rule);
  }
}

void CodePrefetcher::PrefetchTriggerArrays(const Episode& episode) const {
  const StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
  if (diagnoses == nullptr || diagnoses->empty()) return;
  for (const TriggerValueMap* values : primaryDiagnosisValues_) {
    ::hrg::PrefetchTriggerArrays(*values, diagnoses->front());
  }
}

void CodePrefetcher::PrefetchSpellRanks(const Spell& spell) const {
  if (diagnosisHierarchy_ == nullptr) return;
  for (const Episode& episode : spell.episodes) {
    const StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
    if (diagnoses == nullptr || diagnoses->empty()) continue;
    if (const int32_t* rank = FindCode(*diagnosisHierarchy_, diagnoses->front())) {
      PrefetchLine(rank);
    }
  }
}

void CodePrefetcher::PrefetchEntries(const Episode& episode) const {
  // A trigger value's count, first gate and first entry's rule share the
  // first lines of its entry.
  auto prefetchValue = [](const TriggerValueMap& values, std::string_view code) {
    if (const TriggerGroupList* groups = FindTextPtr(values, code)) PrefetchLines(groups, 2);
  };
  const StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
  if (diagnoses != nullptr && !diagnoses->empty()) {
    for (const TriggerValueMap* values : primaryDiagnosisValues_) {
      prefetchValue(*values, diagnoses->front());
    }
  }
  const StringList* procedures = episode.findArrayItem(kItemProcedure);
  if (procedures == nullptr) return;
  for (const std::string& code : *procedures) {
    if (procedureHierarchy_ != nullptr) {
      if (const int32_t* rank = FindCode(*procedureHierarchy_, code)) PrefetchLine(rank);
    }
    if (procedureValues_ != nullptr) prefetchValue(*procedureValues_, code);
  }
}

}  // namespace hrg
