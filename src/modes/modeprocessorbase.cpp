#include "modes/modeprocessorbase.h"

#include "modes/modetexts.h"
#include "records/datarecord.h"
#include "records/errorcatalogue.h"

namespace hrg {

bool FailNotInitialised(Spell& spell, std::string_view message) {
  spell.success = false;
  spell.addError(ErrorEntry::FreeText(kPluginErrorField, message, kSectionEpisode));
  return false;
}

}  // namespace hrg
