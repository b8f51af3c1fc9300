#include "modes/modeprocessorbase.h"

#include <string>

#include "modes/modetexts.h"
#include "records/datarecord.h"
#include "records/errorcatalogue.h"
#include "records/itemnames.h"

namespace hrg {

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
  episode.item(kItemHrg) = std::string(kUngroupedHrg);
  return false;
}

}  // namespace hrg
