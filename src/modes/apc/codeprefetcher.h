#pragma once

#include <cstddef>
#include <vector>

#include "modes/apc/apcsteps.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"

namespace hrg {

// The look-ahead schedule of the admitted-care episode pipeline: before a
// step runs, it starts loading the table lines that this step or one a little
// later will read, so that the loads overlap instead of each search waiting
// for its line in turn (the tables are far larger than the cache). Lines asked
// for too early are gone again by the time of their search, and lines asked
// for right before it come too late; each load is therefore planned a step or
// two ahead of its reader (an episode's index lines while the episode before
// it ends).
//
// It changes no result: it only reads the episode, a table that is missing is
// simply not prefetched (Init of the grouping steps reports missing tables),
// and a code not found (or sent in lower case, which the steps upper-case
// later) loads a line that goes unused. The build option HRG_PREFETCH=OFF
// leaves it out of the pipeline.
class CodePrefetcher {
 public:
  // Binds the tables of `data`, the qualifier lists and `procedureSet` (a
  // set of procedure codes a step keeps of its own); valid until the next
  // load of `data`, as every other binding of a mode.
  void Init(const ReferenceData& data, const QualifierLists& qualifiers, IndexLines procedureSet);
  void Reset();

  // Starts the loads planned before `step` of the episode at `index` of
  // `spell`.
  void BeforeEpisodeStep(EpisodeStep step, const Spell& spell, size_t index) const;

 private:
  void PrefetchIndexLines(const Episode& episode) const;
  void PrefetchCombinationRules(const Episode& episode) const;
  void PrefetchEntries(const Episode& episode) const;
  void PrefetchTriggerArrays(const Episode& episode) const;
  void PrefetchSpellRanks(const Spell& spell) const;
  void PrefetchPrimaryDiagnosisRules(const TriggerValueMap* values, const Episode& episode) const;
  void PrefetchProcedureRules(const Episode& episode) const;

  std::vector<IndexLines> diagnosisValidationTables_;  // validates every diagnosis
  std::vector<IndexLines> procedureValidationTables_;  // validates every procedure
  std::vector<IndexLines> diagnosisTables_;            // searched with every diagnosis
  std::vector<IndexLines> primaryDiagnosisTables_;     // searched with the first diagnosis
  std::vector<IndexLines> procedureTables_;            // searched with every procedure
  // The first diagnosis's trigger values: the diagnosis-driven HRG's, the
  // classification's and the trauma step's.
  const TriggerValueMap* diagnosisValues_ = nullptr;
  const TriggerValueMap* pbcValues_ = nullptr;
  const TriggerValueMap* traumaValues_ = nullptr;
  const CodeList* procedureHierarchy_ = nullptr;
  const TriggerValueMap* procedureValues_ = nullptr;  // the procedure step's
  const CombinationTable* combinations_ = nullptr;
  const CodeList* diagnosisHierarchy_ = nullptr;
};

}  // namespace hrg
