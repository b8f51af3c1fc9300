/*
 * Turns a step of the episode or spell grouping into its display name by using the enumerator's
 * value as an index into a constant table, one table for each enum.
 */
#include "modes/apc/apcsteps.h"

#include <iterator>

namespace hrg {
namespace {

// The derivations that run on an episode and again on a spell record have
// one name for both.
constexpr std::string_view kDiagnosisCC = "diagnosis CC";
constexpr std::string_view kCombination = "combination";
constexpr std::string_view kTrauma = "trauma";
constexpr std::string_view kBurns = "burns";
constexpr std::string_view kProcedureHrg = "procedure-driven HRG";
constexpr std::string_view kGlobalException = "global exception";
constexpr std::string_view kDiagnosisHrg = "diagnosis-driven HRG";
constexpr std::string_view kHrgSelection = "selection of the HRG";
constexpr std::string_view kPbc = "PBC";

// By enumerator, in order.
constexpr std::string_view kEpisodeStepNames[] = {
    "validation",
    "spell report flag",
    "procedure copy",
    "duration",
    "reduced duration",
    "duration array",
    "reporting duration",
    kDiagnosisCC,
    kCombination,
    "unbundling",
    "palliative care",
    kTrauma,
    kBurns,
    kProcedureHrg,
    kGlobalException,
    kDiagnosisHrg,
    kHrgSelection,
    kPbc,
    "final check",
};
// Checks the length only: two swapped names would still compile and mislabel both steps.
static_assert(std::size(kEpisodeStepNames) == kEpisodeStepCount);

// Shared names sit at different positions here: kDiagnosisCC is entry 6, but 7 in the episode
// table, so an index fits only its own enum.
constexpr std::string_view kSpellStepNames[] = {
    "episode count",
    "spell validation",
    "spell items",
    "procedure join",
    kCombination,
    "aggregation",
    kDiagnosisCC,
    kTrauma,
    kBurns,
    kProcedureHrg,
    kGlobalException,
    kDiagnosisHrg,
    kHrgSelection,
    kPbc,
    "coding error removal",
    "profile types",
    "failure check",
    "spell SSC",
    "success",
};
// kSuccess has to stay the last enumerator, since its value 18 plus one gives the expected 19
// names.
static_assert(std::size(kSpellStepNames) == static_cast<size_t>(SpellStep::kSuccess) + 1);

}  // namespace

// The index is not range-checked, so `step` must be a declared enumerator. The view refers to a
// string literal and never expires.
std::string_view StepName(EpisodeStep step) { return kEpisodeStepNames[static_cast<size_t>(step)]; }

std::string_view StepName(SpellStep step) { return kSpellStepNames[static_cast<size_t>(step)]; }

}  // namespace hrg
