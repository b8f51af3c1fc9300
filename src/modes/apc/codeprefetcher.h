#pragma once

#include <cstddef>
#include <vector>

#include "modes/apc/apcsteps.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"

namespace hrg {

// The look-ahead schedule of the admitted-care episode pipeline: before some
// steps it starts loading the table lines that later steps will search for
// the episode's codes. The tables are far larger than the cache and the steps
// search one code after the other, so each search would otherwise wait for
// its line in turn; asked for together, the loads overlap.
//
// It changes no result: it only reads the episode and the tables, a table
// that is missing is simply not prefetched (Init of the grouping steps
// reports missing tables), and a code not found (or sent in lower case, which
// the steps upper-case later) loads a line that goes unused. The build option
// HRG_PREFETCH=OFF leaves it out of the pipeline.
class CodePrefetcher {
 public:
  // Binds the tables of `data`, the qualifier lists and `procedureSet` (a
  // set of procedure codes a step keeps of its own); valid until the next
  // load of `data`, as every other binding of a mode.
  void Init(const ReferenceData& data, const QualifierLists& qualifiers, IndexLines procedureSet);

  // Starts the loads planned before `step` of the episode at `index` of
  // `spell`.
  void BeforeEpisodeStep(EpisodeStep step, const Spell& spell, size_t index) const;

 private:
  void PrefetchIndexLines(const Episode& episode) const;
  void PrefetchEntries(const Episode& episode) const;

  std::vector<IndexLines> diagnosisValidationTables_;  // validates every diagnosis
  std::vector<IndexLines> procedureValidationTables_;  // validates every procedure
  std::vector<IndexLines> diagnosisTables_;            // searched with every diagnosis
  std::vector<IndexLines> primaryDiagnosisTables_;     // searched with the first diagnosis
  std::vector<IndexLines> procedureTables_;            // searched with every procedure
  // The trigger values searched with the first diagnosis (the diagnosis-driven
  // HRG's, the classification's, the trauma step's).
  std::vector<const TriggerValueMap*> primaryDiagnosisValues_;
  const CodeList* procedureHierarchy_ = nullptr;
  const TriggerValueMap* procedureValues_ = nullptr;  // the procedure-driven HRG's
};

}  // namespace hrg
