#pragma once

#include <string>
#include <vector>

#include "records/datarecord.h"
#include "records/episodevalidator.h"

namespace hrg {

// Checks that an admitted patient care spell hangs together: between one and
// 87 episodes, the `consistentFields` equal in every episode, an age that
// never falls and rises no faster than the elapsed time allows, unique
// episode identifiers, and the spell's own items (the inherited rules, filed
// under the spell section). Owned by the mode that built it; list pointers
// are valid until the next ReferenceData::Load.
class SpellValidator : public EpisodeValidator {
 public:
  using EpisodeValidator::EpisodeValidator;

  int GetSection() const override { return kSectionSpell; }

  // The spell checks and the inherited rules on the spell record; true when
  // none failed. Errors go to the spell's own error list, each at most once.
  bool ValidateWholeSpell(Spell& spell) const;

  // String items whose value must be the same in every episode, in order.
  std::vector<std::string> consistentFields;

 private:
  bool CheckEpisodePairs(Spell& spell, bool& ageMissing) const;
};

// Most episodes an admitted patient care spell may have.
inline constexpr size_t kMaxSpellEpisodes = 87;

// True when every episode's `success` is true (as it stands now) and the
// validator accepts the spell; the validation runs whatever the flags are.
bool ValidateSpell(const SpellValidator& validator, Spell& spell);

}  // namespace hrg
