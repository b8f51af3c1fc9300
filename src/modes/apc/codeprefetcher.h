#pragma once

#include <vector>

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"

namespace hrg {

// Starts loading, before an episode is grouped, the index line of every large
// table where a grouping step searches one of its codes for nearly every
// episode: the validation lists, the hierarchies, the combinations, the
// qualifier lists, the trigger values; and once those lines have arrived, the
// entries they lead to. (A table searched for a few episodes only, as the
// trauma step's, is left out: its lines would mostly go unread, and the loads
// in flight are what limits a spell.) The tables are far larger than the cache
// and each step searches its codes one after the other, so each search would
// otherwise wait for its line in turn; issued together, the loads overlap. An
// episode's index lines are asked for while the episode before it ends, which
// gives them the time to arrive (asking for every episode's lines when the
// spell arrives is too many at once, and asking in the middle of the episode
// before gains nothing). It changes no result: a table that is missing is
// simply not prefetched (Init of the grouping steps reports missing tables),
// and a code not found (or sent in lower case, which the steps upper-case
// later) loads a line that goes unused.
class CodePrefetcher {
 public:
  // Binds the tables of `data`, the qualifier lists and `procedureSet` (a
  // set of procedure codes a step keeps of its own); valid until the next
  // load of `data`, as every other binding of a mode.
  void Init(const ReferenceData& data, const QualifierLists& qualifiers, IndexLines procedureSet);

  // The index lines of the episode's codes (the validation lists' first).
  void Prefetch(const Episode& episode) const;
  // Looks the episode's procedures up in the combinations (waiting for those
  // lines) and starts loading the rules they lead to; called right after
  // validation, a little before the combinations are searched.
  void PrefetchCombinationRules(const Episode& episode) const;
  // Starts loading the entries of the first diagnosis in its trigger values
  // and of every procedure in the procedure hierarchy and the procedure trigger
  // values (an entry lies where its index line leads, so this waits for
  // those lines); called once Prefetch's lines have arrived. Of the
  // procedures' trigger values only the dominant procedure's is searched,
  // but which one that is is known only once unbundling has thinned the
  // list: when the procedure step asks for that value's rules, the first
  // lines of its entry are on their way already (measured: about 1% of a
  // spell's time, although most of the entries asked for go unread).
  void PrefetchEntries(const Episode& episode) const;
  // The step after PrefetchEntries for the first diagnosis in its trigger
  // values (see PrefetchTriggerArrays); called a step or two after it, once
  // those entries have had time to arrive.
  void PrefetchTriggerArrays(const Episode& episode) const;
  // Starts loading the entries that rank the episodes for the spell step (an
  // entry lies where its index line leads, so this waits for those lines);
  // called while the last episode is grouped.
  void PrefetchSpellRanks(const Spell& spell) const;

 private:
  std::vector<IndexLines> diagnosisValidationTables_;  // validates every diagnosis
  std::vector<IndexLines> procedureValidationTables_;  // validates every procedure
  std::vector<IndexLines> diagnosisTables_;            // searched with every diagnosis
  std::vector<IndexLines> primaryDiagnosisTables_;     // searched with the first diagnosis
  std::vector<IndexLines> procedureTables_;            // searched with every procedure
  std::vector<const TriggerValueMap*> primaryDiagnosisValues_;
  const CodeList* procedureHierarchy_ = nullptr;
  const TriggerValueMap* procedureValues_ = nullptr;  // the procedure step's
  const CombinationTable* combinations_ = nullptr;
  const CodeList* diagnosisHierarchy_ = nullptr;
};

}  // namespace hrg
