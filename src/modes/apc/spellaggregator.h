#pragma once

#include <array>
#include <cstdint>

#include "modes/apc/apctexts.h"
#include "records/datarecord.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"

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
  static constexpr Requirement kProcedureHierarchyNeed = NeedCodeList(kListProcedureHierarchy);
  static constexpr Requirement kDiagnosisHierarchyNeed = NeedCodeList(apc::kListDiagHier);
  static constexpr Requirement kExclusionListNeed = NeedCodeList(apc::kListPnco);
  // What Init binds, in order.
  static constexpr std::array kRequirements = {kProcedureHierarchyNeed, kDiagnosisHierarchyNeed,
                                               kExclusionListNeed};

  // Unbinds, then binds "ProcHier", "DiagHier" and "PNCO"; false when any is
  // missing (Apply then does nothing).
  bool Init(const ReferenceData& data);
  void Apply(Spell& spell) const;

 private:
  // A dominance score that no diagnosis rank can displace.
  static constexpr int64_t kFixedDominance = 9999;

  // The episode that represents the spell, and the score that chose it.
  struct Dominance {
    Episode* episode = nullptr;
    int64_t score = -1;
  };
  struct DurationSums {
    int64_t epiDur = 0;
    int64_t epiDurValue = 0;
    int64_t criticalCareDays = 0;
  };
  struct EpisodeMerge {
    bool lackingEpisodeSeen = false;  // an episode without an excluded diagnosis
    DurationSums sums;
  };

  static Dominance ProcedureDominance(Spell& spell, const CodeList& hierarchy);
  EpisodeMerge MergeEpisodes(Spell& spell, Dominance& dominance) const;
  static void CopyFromDominant(Episode& dominant, Spell& spell);
  void BlankRepeatsAndExclusions(StringList& diagnoses, bool lackingEpisodeSeen) const;
  static void WriteDurations(const DurationSums& sums, Spell& spell);

  bool ready_ = false;
  const CodeList* exclusionList_ = nullptr;
  const CodeList* diagnosisHierarchy_ = nullptr;
  const CodeList* procedureHierarchy_ = nullptr;
};

}  // namespace hrg
