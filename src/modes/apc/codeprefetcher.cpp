#include "modes/apc/codeprefetcher.h"

#include <cstdint>

#include "engine/itemnames.h"
#include "engine/procedurehrgderiver.h"
#include "modes/apc/apcitems.h"
#include "refdata/prefetch.h"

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

// The first element of the record's array item `name`, or null.
const std::string* FirstElement(const DataRecord& record, std::string_view name) {
  const StringList* elements = record.findArrayItem(name);
  return elements == nullptr || elements->empty() ? nullptr : &elements->front();
}

// All of a rule's lines (null: nothing): a rule and its first definition span
// several cache lines (the list's filter lies past the first).
void PrefetchRule(const Rule* rule) {
  if (rule != nullptr) PrefetchLines(rule, sizeof(Rule) / kCacheLineBytes);
}

// Every rule that a search of the groups of `value` may evaluate. The rules
// are reached through pointers into tables far larger than the cache;
// evaluated one after the other, each rule's first load would wait for the
// rule before.
void PrefetchValueRules(const TriggerValueMap& values, std::string_view value) {
  const TriggerGroupList* groups = FindTextPtr(values, value);
  if (groups == nullptr) return;
  for (const TriggerGroup& group : *groups) {
    PrefetchRule(group.gate);
    for (const TriggerEntry& entry : group.entries) PrefetchRule(entry.rule);
  }
}

// The step before PrefetchValueRules: the first lines of the arrays that
// hold the groups of `value` after the first and the first group's entries
// after the first, so that finding the rules waits for no array of the first
// group (and for one array of groups at most). It reads the value's entry:
// planned once that entry's lines have had time to arrive.
void PrefetchValueArrays(const TriggerValueMap& values, std::string_view value) {
  const TriggerGroupList* groups = FindTextPtr(values, value);
  if (groups == nullptr || groups->empty()) return;
  if (const TriggerGroup* rest = groups->restData()) PrefetchLines(rest, 2);
  if (const TriggerEntry* rest = groups->front().entries.restData()) PrefetchLines(rest, 2);
}

}  // namespace

void CodePrefetcher::Init(const ReferenceData& data, const QualifierLists& qualifiers,
                          IndexLines procedureSet) {
  Reset();
  AddTable(diagnosisValidationTables_, data.findValidationList(apc::kValidationDiagnoses));
  AddTable(procedureValidationTables_, data.findValidationList(apc::kValidationProcedures));
  AddTable(diagnosisTables_, data.findCodeList(apc::kListPnco));
  // The spell step ranks each episode by its first diagnosis alone.
  diagnosisHierarchy_ = data.findCodeList(apc::kListDiagHier);
  AddTable(primaryDiagnosisTables_, diagnosisHierarchy_);
  diagnosisValues_ = data.findTriggerKind(kCoreSetting, kDiagnosisKind);
  pbcValues_ = data.findTriggerKind(apc::kSettingPbc, apc::kKindIcd);
  traumaValues_ = data.findTriggerKind(apc::kSettingTrauma, apc::kKindIcd);
  for (const TriggerValueMap* values : {diagnosisValues_, pbcValues_, traumaValues_}) {
    AddTable(primaryDiagnosisTables_, values);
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

void CodePrefetcher::Reset() { *this = CodePrefetcher(); }

void CodePrefetcher::BeforeEpisodeStep(EpisodeStep step, const Spell& spell, size_t index) const {
  const Episode& episode = spell.episodes[index];
  const bool last = index + 1 == spell.episodes.size();
  switch (step) {
    case EpisodeStep::kValidation:
      // Every later episode's index lines were asked for while the episode
      // before it ended (below); the ranks the spell grouping reads arrive
      // while the last episode is grouped.
      if (index == 0) PrefetchIndexLines(episode);
      if (index > 0 && last) PrefetchSpellRanks(spell);
      return;
    case EpisodeStep::kSpellReportFlag:
      // Validation has waited for the index lines: the entries they lead to.
      PrefetchCombinationRules(episode);
      PrefetchEntries(episode);
      return;
    case EpisodeStep::kUnbundling:
      PrefetchTriggerArrays(episode);
      PrefetchPrimaryDiagnosisRules(traumaValues_, episode);
      return;
    case EpisodeStep::kPalliativeCare:
      // Unbundling has thinned "Procedure": the dominant procedure is known.
      PrefetchProcedureRules(episode);
      return;
    case EpisodeStep::kGlobalException:
      PrefetchPrimaryDiagnosisRules(pbcValues_, episode);
      PrefetchPrimaryDiagnosisRules(diagnosisValues_, episode);
      return;
    case EpisodeStep::kPbc:
      // The next episode's index lines, so that they arrive while this one
      // ends (asking for every episode's when the spell arrives is too many
      // at once, and asking in the middle of the episode before gains
      // nothing).
      if (!last) PrefetchIndexLines(spell.episodes[index + 1]);
      return;
    default:
      return;
  }
}

// The index line of every large table where a step searches one of the
// episode's codes for nearly every episode: the validation lists, the
// hierarchies, the combinations, the qualifier lists, the trigger values. (A
// table searched for a few episodes only, as the trauma step's, is left out:
// its lines would mostly go unread, and the loads in flight are what limits a
// spell.)
void CodePrefetcher::PrefetchIndexLines(const Episode& episode) const {
  const StringList* diagnoses = episode.findArrayItem(kDiagnosisItem);
  const StringList* procedures = episode.findArrayItem(kProcedureItem);
  // Validation comes first: its lines are asked for before the others.
  PrefetchCodes(diagnoses, SIZE_MAX, diagnosisValidationTables_);
  PrefetchCodes(procedures, SIZE_MAX, procedureValidationTables_);
  PrefetchCodes(diagnoses, 1, primaryDiagnosisTables_);
  PrefetchCodes(diagnoses, SIZE_MAX, diagnosisTables_);
  PrefetchCodes(procedures, SIZE_MAX, procedureTables_);
}

// The rules of the combinations that the episode's procedures lead to (an
// entry lies where its index line leads, so this waits for those lines).
void CodePrefetcher::PrefetchCombinationRules(const Episode& episode) const {
  const StringList* procedures = episode.findArrayItem(kProcedureItem);
  if (combinations_ == nullptr || procedures == nullptr) return;
  for (const std::string& code : *procedures) {
    const CombinationEntryList* entries = FindTextPtr(*combinations_, code);
    if (entries == nullptr) continue;
    for (const CombinationEntry& entry : *entries) PrefetchRule(entry.rule);
  }
}

// The entries of the first diagnosis in its trigger values and of every
// procedure in the procedure hierarchy and the procedure trigger values. Of
// the procedures' trigger values only the dominant procedure's is searched,
// but which one that is is known only once unbundling has thinned the list:
// when its rules are asked for, the first lines of its entry are on their way
// already.
void CodePrefetcher::PrefetchEntries(const Episode& episode) const {
  // A trigger value's count, first gate and first entry's rule share the
  // first lines of its entry.
  auto prefetchValue = [](const TriggerValueMap* values, std::string_view code) {
    if (values == nullptr) return;
    if (const TriggerGroupList* groups = FindTextPtr(*values, code)) PrefetchLines(groups, 2);
  };
  if (const std::string* primary = FirstElement(episode, kDiagnosisItem)) {
    for (const TriggerValueMap* values : {diagnosisValues_, pbcValues_, traumaValues_}) {
      prefetchValue(values, *primary);
    }
  }
  const StringList* procedures = episode.findArrayItem(kProcedureItem);
  if (procedures == nullptr) return;
  for (const std::string& code : *procedures) {
    if (procedureHierarchy_ != nullptr) {
      if (const int32_t* rank = FindCode(*procedureHierarchy_, code)) PrefetchLine(rank);
    }
    prefetchValue(procedureValues_, code);
  }
}

// The arrays of the first diagnosis's trigger values and of the dominant
// procedure's in "Procedure" as it stands: planned before unbundling has
// thinned the list, it may ask for another procedure's arrays, which then go
// unused.
void CodePrefetcher::PrefetchTriggerArrays(const Episode& episode) const {
  if (const std::string* primary = FirstElement(episode, kDiagnosisItem)) {
    for (const TriggerValueMap* values : {diagnosisValues_, pbcValues_, traumaValues_}) {
      if (values != nullptr) PrefetchValueArrays(*values, *primary);
    }
  }
  const StringList* procedures = episode.findArrayItem(kProcedureItem);
  if (procedures == nullptr || procedureHierarchy_ == nullptr || procedureValues_ == nullptr) {
    return;
  }
  size_t position = 0;
  if (const std::string* dominant =
          FindDominantProcedure(*procedures, *procedureHierarchy_, position)) {
    PrefetchValueArrays(*procedureValues_, *dominant);
  }
}

// The entries that rank the episodes for the spell grouping (an entry lies
// where its index line leads, so this waits for those lines).
void CodePrefetcher::PrefetchSpellRanks(const Spell& spell) const {
  if (diagnosisHierarchy_ == nullptr) return;
  for (const Episode& episode : spell.episodes) {
    const std::string* primary = FirstElement(episode, kDiagnosisItem);
    if (primary == nullptr) continue;
    if (const int32_t* rank = FindCode(*diagnosisHierarchy_, *primary)) PrefetchLine(rank);
  }
}

void CodePrefetcher::PrefetchPrimaryDiagnosisRules(const TriggerValueMap* values,
                                                   const Episode& episode) const {
  const std::string* primary = FirstElement(episode, kDiagnosisItem);
  if (values != nullptr && primary != nullptr) PrefetchValueRules(*values, *primary);
}

void CodePrefetcher::PrefetchProcedureRules(const Episode& episode) const {
  const StringList* procedures = episode.findArrayItem(kProcedureItem);
  if (procedures == nullptr || procedureHierarchy_ == nullptr || procedureValues_ == nullptr) {
    return;
  }
  size_t position = 0;
  if (const std::string* dominant =
          FindDominantProcedure(*procedures, *procedureHierarchy_, position)) {
    PrefetchValueRules(*procedureValues_, *dominant);
  }
}

}  // namespace hrg
