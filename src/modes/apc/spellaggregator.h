#pragma once

#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"

namespace hrg {

// Builds the spell record of a multi-episode admitted patient care spell from
// its episodes: chooses the dominant episode that represents the spell (by
// procedure rank, trauma, then diagnosis rank), merges the diagnosis lists
// around it, joins the unbundled HRGs, copies the administrative items from
// the first, dominant and last episodes, applies the exclusion list "PNCO"
// and sums the durations. Expects the spell's "Procedure" list and
// `procedureEpisodes` to be of the same length. Holds pointers into the
// reference data, valid until the next ReferenceData::Load.
class SpellAggregator {
 public:
  // Binds "ProcHier", "DiagHier" and "PNCO"; false when any is missing.
  bool Init(const ReferenceData& data);
  void Reset();
  void Apply(Spell& spell) const;

 private:
  bool ready_ = false;
  const CodeList* exclusionList_ = nullptr;
  const CodeList* diagnosisHierarchy_ = nullptr;
  const CodeList* procedureHierarchy_ = nullptr;
};

}  // namespace hrg
