#include "modes/apc/codeprefetcher.h"

#include <cstdint>

#include "base/prefetch.h"
#include "engine/enginetexts.h"
#include "modes/apc/apctexts.h"
#include "records/itemnames.h"

namespace hrg {
namespace {

// Adds the index lines of `table`, when the reference data has it.
template <typename Table>
void AddTable(std::vector<IndexLines>& tables, const Table* table) {
  if (table != nullptr) tables.push_back(table->indexLines());
}

// A null list means that the episode lacks the item. `count` caps how many leading codes are used:
// 1 takes just the primary diagnosis, SIZE_MAX the whole list.
void PrefetchCodes(const StringList* codes, size_t count, const std::vector<IndexLines>& tables) {
  if (codes == nullptr) return;
  for (size_t i = 0; i < count && i < codes->size(); ++i) {
    // One hash per code serves all the tables, so the inner loop does no hashing of its own.
    const uint64_t hash = HashText((*codes)[i]);
    for (const IndexLines& table : tables) table.prefetch(hash);
  }
}

// A trigger value's count, first gate and first entry's rule share the first
// two lines of its entry.
void PrefetchValueEntry(const TriggerValueMap& values, std::string_view code) {
  if (const TriggerGroupList* groups = FindTextPtr(values, code)) PrefetchLines(groups, 2);
}

}  // namespace

void CodePrefetcher::Init(const ReferenceData& data, const QualifierLists& qualifiers,
                          IndexLines procedureSet) {
  *this = CodePrefetcher();  // nothing of an earlier Init stays bound
  AddTable(diagnosisValidationTables_, data.findValidationList(apc::kValidationDiagnoses));
  AddTable(procedureValidationTables_, data.findValidationList(apc::kValidationProcedures));
  AddTable(diagnosisTables_, data.findCodeList(apc::kListPnco));
  // The spell grouping ranks each episode by its first diagnosis alone.
  AddTable(primaryDiagnosisTables_, data.findCodeList(apc::kListDiagHier));
  for (const TriggerValueMap* values : {data.findTriggerKind(kCoreSetting, kDiagnosisKind),
                                        data.findTriggerKind(apc::kSettingPbc, apc::kKindIcd),
                                        data.findTriggerKind(apc::kSettingTrauma, apc::kKindIcd)}) {
    AddTable(primaryDiagnosisTables_, values);
    if (values != nullptr) primaryDiagnosisValues_.push_back(values);
  }
  AddTable(procedureTables_, &data.combinations);
  for (const CodeList* list : qualifiers.lists) AddTable(procedureTables_, list);
  procedureTables_.push_back(procedureSet);
  procedureHierarchy_ = data.findCodeList(kProcedureHierarchyList);
  AddTable(procedureTables_, procedureHierarchy_);
  procedureValues_ = data.findTriggerKind(kCoreSetting, kProcedureKind);
  AddTable(procedureTables_, procedureValues_);
  // The trauma step ranks the procedures, and searches the trauma procedure
  // values, only for an episode whose first diagnosis is a trauma trigger:
  // asking for those lines for every episode costs more than it saves.
}

// Two stages, each reading what the one before fetched: an episode's index
// lines while the episode before it ends, the entries they lead to once its
// validation has run. Measured together: `hrg group` on 8 threads groups 6.5%
// more episodes per second than without either (5% against the build without
// prefetch), one stage alone gives 1.5% or 2.7%, and the paired suites on one
// thread do not move (0.99 to 1.00). The first episode's index lines are not
// asked for: its validation reads them at once, and asking gained nothing.
void CodePrefetcher::BeforeEpisodeStep(EpisodeStep step, const Spell& spell, size_t index) const {
  switch (step) {
    case EpisodeStep::kSpellReportFlag:
      PrefetchEntries(spell.episodes[index]);
      return;
    case EpisodeStep::kPbc:
      if (index + 1 < spell.episodes.size()) PrefetchIndexLines(spell.episodes[index + 1]);
      return;
    default:
      return;
  }
}

// The index line of every large table where a step searches one of the
// episode's codes for nearly every episode: the validation lists, the
// hierarchies, the combinations, the qualifier lists, the trigger values.
void CodePrefetcher::PrefetchIndexLines(const Episode& episode) const {
  const StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
  const StringList* procedures = episode.findArrayItem(kItemProcedure);
  // Validation comes first: its lines are asked for before the others.
  PrefetchCodes(diagnoses, SIZE_MAX, diagnosisValidationTables_);
  PrefetchCodes(procedures, SIZE_MAX, procedureValidationTables_);
  PrefetchCodes(diagnoses, 1, primaryDiagnosisTables_);
  PrefetchCodes(diagnoses, SIZE_MAX, diagnosisTables_);
  PrefetchCodes(procedures, SIZE_MAX, procedureTables_);
}

// The entries of the first diagnosis in its trigger values and of every
// procedure in the procedure hierarchy and the procedure trigger values (an
// entry lies where its index line leads, so this waits for those lines). Of
// the procedures' trigger values only the dominant procedure's is searched,
// but which one that is is known only once unbundling has thinned the list.
void CodePrefetcher::PrefetchEntries(const Episode& episode) const {
  const StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
  if (diagnoses != nullptr && !diagnoses->empty()) {
    for (const TriggerValueMap* values : primaryDiagnosisValues_) {
      PrefetchValueEntry(*values, diagnoses->front());
    }
  }
  const StringList* procedures = episode.findArrayItem(kItemProcedure);
  if (procedures == nullptr) return;
  for (const std::string& code : *procedures) {
    if (procedureHierarchy_ != nullptr) {
      if (const int32_t* rank = FindCode(*procedureHierarchy_, code)) PrefetchLine(rank);
    }
    if (procedureValues_ != nullptr) PrefetchValueEntry(*procedureValues_, code);
  }
}

}  // namespace hrg
