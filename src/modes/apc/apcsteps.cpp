#include "modes/apc/apcsteps.h"

#include <iterator>

namespace hrg {
namespace {

// By enumerator, in order.
constexpr std::string_view kEpisodeStepNames[] = {
    "validation",
    "spell report flag",
    "procedure copy",
    "duration",
    "reduced duration",
    "duration array",
    "reporting duration",
    "diagnosis CC",
    "combination",
    "unbundling",
    "palliative care",
    "trauma",
    "burns",
    "procedure-driven HRG",
    "global exception",
    "diagnosis-driven HRG",
    "selection of the HRG",
    "PBC",
    "final check",
};
static_assert(std::size(kEpisodeStepNames) == kEpisodeStepCount);

constexpr std::string_view kSpellStepNames[] = {
    "episode count",
    "spell validation",
    "spell items",
    "procedure join",
    "combination",
    "aggregation",
    "diagnosis CC",
    "trauma",
    "burns",
    "procedure-driven HRG",
    "global exception",
    "diagnosis-driven HRG",
    "selection of the HRG",
    "PBC",
    "coding error removal",
    "profile types",
    "failure check",
    "spell SSC",
    "success",
};
static_assert(std::size(kSpellStepNames) == static_cast<size_t>(SpellStep::kSuccess) + 1);

}  // namespace

std::string_view StepName(EpisodeStep step) {
  return kEpisodeStepNames[static_cast<size_t>(step)];
}

std::string_view StepName(SpellStep step) { return kSpellStepNames[static_cast<size_t>(step)]; }

}  // namespace hrg
