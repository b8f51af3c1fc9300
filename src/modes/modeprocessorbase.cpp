/*
 * Holds the steps modes share for reporting failure and closing an episode. A failed start is kept
 * as text prefixed with the mode's name, a request that cannot be grouped becomes an error on the
 * spell, and an episode is settled by whether its error list is empty.
 */
#include "modes/modeprocessorbase.h"

#include <string>

#include "modes/modetexts.h"
#include "records/datarecord.h"
#include "records/errorcatalogue.h"
#include "records/itemnames.h"

namespace hrg {

bool ModeProcessorBase::CheckRequirements(const ReferenceData& data) {
  initFailure_.clear();
  const Requirement* missing = FirstStoppingInit(requirements(), data);
  if (missing == nullptr) return true;
  initFailure_ = std::string(GetName()) + ": " + DescribeMissing(*missing);
  return false;
}

bool ModeProcessorBase::FailUndeclared() {
  initFailure_ = std::string(GetName()) +
                 ": Init needs an entry of the reference data that its declaration lacks";
  return false;
}

bool FailNotInitialised(Spell& spell, std::string_view message) {
  spell.success = false;
  spell.addError(ErrorEntry::FreeText(kPluginErrorField, message, kSectionEpisode));
  return false;
}

bool SettleEpisode(Episode& episode) {
  if (episode.errors.empty()) {
    episode.success = true;
    return true;
  }
  // Replaces any HRG that grouping has already stored. The success flag is not touched on this
  // path, so it keeps the value it had before the call.
  episode.item(kItemHrg) = std::string(kUngroupedHrg);
  return false;
}

}  // namespace hrg
