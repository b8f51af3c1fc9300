#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hrg {

// The steps of an admitted-care episode's grouping, in the order they run.
// Every step runs for every episode, also when an earlier one failed.
enum class EpisodeStep : uint8_t {
  kValidation,         // upper-cases the codes and checks the input items
  kSpellReportFlag,    // "SpellReportFlag" "0"
  kProcedureCopy,      // "ProcedureOld": "Procedure" before any combination or deletion
  kDuration,           // "EpiDurValue": the duration as received
  kReducedDuration,    // "EpiDur" less the critical care, rehabilitation and palliative days
  kDurationArray,      // "EpiDurArray"
  kReportingDuration,  // "ReportingEpiDur"
  kDiagnosisCC,        // "DiagnosisCC"
  kCombination,        // rewrites combined procedures in "Procedure"
  kUnbundling,         // "UnbundledHRG" from the procedures and the specialty; deletes codes
  kPalliativeCare,     // the palliative care unbundled HRG
  kTrauma,             // "TraumaHRG"
  kBurns,              // "BurnHRG"
  kProcedureHrg,       // "DGVP" and "ProcHRG"
  kGlobalException,    // "ExceptHRG"
  kDiagnosisHrg,       // "DiagHRG"
  kHrgSelection,       // "HRG" and "GroupingMethodFlag" from the candidates
  kPbc,                // "PBC"
  kFinalCheck,         // success, or "UZ01Z"
};
inline constexpr size_t kEpisodeStepCount = static_cast<size_t>(EpisodeStep::kFinalCheck) + 1;

// The steps that complete a spell. A spell of one episode is completed on
// that episode (validation, spell items, failure check, profile types,
// success); any other gets a spell record of its own, grouped by the other
// steps in the order listed.
enum class SpellStep : uint8_t {
  kEpisodeCount,     // "EpiCount"
  kSpellValidation,  // the spell as a whole
  kSpellItems,       // the single episode stands for the spell
  kProcedureJoin,    // the episodes' "Procedure" and "ProcedureOld" lists joined
  kCombination,
  kAggregation,  // the dominant episode, the merged diagnoses, the sums
  kDiagnosisCC,
  kTrauma,  // only when the first episode has a "TraumaHRG" item
  kBurns,
  kProcedureHrg,
  kGlobalException,
  kDiagnosisHrg,
  kHrgSelection,
  kPbc,
  kCodingErrorRemoval,  // the episodes' coding errors, raised again on the spell
  kProfileTypes,        // "AgeType", "AdmiType", "AdmiTypeNE"
  kFailureCheck,        // "UZ01Z" when the spell (or an episode) failed
  kSpellSsc,
  kSuccess,
};

// Each step's name, as an account of the grouping calls it.
std::string_view StepName(EpisodeStep step);
std::string_view StepName(SpellStep step);

}  // namespace hrg
