/*
 * Validates a spell in two passes: neighbouring episodes are compared pair by pair, then the
 * inherited rules run on the spell record itself. Failures are added to the spell's errors while a
 * running result turns false, so one call can report several problems. An age missing from a
 * compared pair is the exception: it cuts the pair pass short and skips the inherited rules.
 * ValidateSpell combines the outcome with the success flags the episodes already carry.
 */
#include "modes/apc/spellvalidator.h"

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "modes/apc/apctexts.h"
#include "records/itemnames.h"
#include "records/text.h"

namespace hrg {
namespace {

constexpr int64_t kDaysPerYear = 365;

// The episode identifiers met so far: a list searched in turn while spells
// are short, a hash set once they are long.
class IdentifierSet {
 public:
  // False when the identifier was met before.
  bool insert(std::string_view id) {
    // A non-empty many_ marks the switch to hashing; from then on few_ is neither searched nor
    // extended.
    if (!many_.empty()) return many_.insert(id).second;
    if (std::find(few_.begin(), few_.end(), id) != few_.end()) return false;
    few_.push_back(id);
    // The 17th distinct identifier triggers the switch, and all 17 are copied so that none met
    // earlier is forgotten. The extra inline slot in few_ holds that 17th without a heap
    // allocation.
    if (few_.size() > kFew) many_.insert(few_.begin(), few_.end());
    return true;
  }

 private:
  static constexpr size_t kFew = 16;
  boost::container::small_vector<std::string_view, kFew + 1> few_;
  std::unordered_set<std::string_view> many_;
};

// Bookkeeping of one validation: each kind of error is reported once per spell.
// Identifiers are held as views of the episodes' items, which validation
// leaves as they are.
struct PairChecks {
  IdentifierSet identifiersSeen;
  std::vector<std::string_view> inconsistentReported;
  bool fallsReported = false;
  bool risesReported = false;
  bool duplicateReported = false;
};

// An item missing from either episode counts as disagreement, even when both lack it.
bool Agrees(const Episode& a, const Episode& b, std::string_view name) {
  const std::string* first = a.findItem(name);
  const std::string* second = b.findItem(name);
  return first && second && *first == *second;
}

}  // namespace

bool SpellValidator::ValidateWholeSpell(Spell& spell) const {
  bool result = true;
  // A wrong episode count fails the spell but does not stop the checks: an overlong spell still
  // goes through the pair comparison and the inherited rules.
  if (spell.episodes.empty() || spell.episodes.size() > kMaxSpellEpisodes) {
    spell.addError(ErrorEntry::Plain({}, {}, kMsgSpellExceeds87Episodes, kSectionEpisode));
    result = false;
  }
  if (!spell.episodes.empty()) {
    bool ageMissing = false;
    // The call stands to the left of && so that it runs even when the episode count has already
    // failed.
    result = CheckEpisodePairs(spell, ageMissing) && result;
    // A missing age ends the validation at once, before the spell's own rules.
    if (ageMissing) return false;
  }
  return Validate(spell) && result;
}

bool SpellValidator::CheckEpisodePairs(Spell& spell, bool& ageMissing) const {
  bool result = true;
  PairChecks checks;
  if (const std::string* id = spell.episodes.front().findItem(kItemId)) {
    checks.identifiersSeen.insert(*id);
  }
  // Equality between neighbours carries through the whole spell, so comparing each episode with
  // the one before it is enough. A spell of one episode has no pair to check.
  for (size_t i = 1; i < spell.episodes.size(); ++i) {
    const Episode& a = spell.episodes[i - 1];
    const Episode& b = spell.episodes[i];
    for (const std::string& name : consistentFields) {
      if (Agrees(a, b, name)) continue;
      result = false;
      auto& reported = checks.inconsistentReported;
      if (std::find(reported.begin(), reported.end(), name) != reported.end()) continue;
      reported.push_back(name);
      spell.addError(ErrorEntry::Plain(name, {}, kMsgInconsistentInSpell, kSectionEpisode));
    }

    const std::string* ageA = a.findItem(kItemAge);
    const std::string* ageB = b.findItem(kItemAge);
    if (!ageA || !ageB) {
      spell.addError(ErrorEntry::FreeText(kItemAge, apc::kAgeMissing, kSectionEpisode));
      ageMissing = true;
      return false;
    }
    const int64_t a1 = ReadLenientInteger(*ageA);
    const int64_t a2 = ReadLenientInteger(*ageB);
    const int64_t duration = ReadLenientInteger(a.itemOrEmpty(kItemEpiDurValue));
    if (a2 < a1) {
      result = false;
      if (!checks.fallsReported) {
        checks.fallsReported = true;
        spell.addError(ErrorEntry::Plain(kItemAge, {}, kMsgFallsInSpell, kSectionEpisode));
      }
    }
    // Integer division allows a rise of one year plus one for each full 365 days of the earlier
    // episode: a duration of 0 or 364 allows 1, a duration of 365 allows 2.
    if (a2 - a1 > (duration + kDaysPerYear) / kDaysPerYear) {
      result = false;
      if (!checks.risesReported) {
        checks.risesReported = true;
        spell.addError(ErrorEntry::Plain(kItemAge, {}, kMsgRisesMoreThanExpected, kSectionEpisode));
      }
    }

    const std::string* idA = a.findItem(kItemId);
    const std::string* idB = b.findItem(kItemId);
    if (!idA || !idB) continue;
    if (!checks.identifiersSeen.insert(*idB)) {
      result = false;
      if (!checks.duplicateReported) {
        checks.duplicateReported = true;
        spell.addError(ErrorEntry::Plain(kItemId, {}, kMsgNotUniqueInSpell, kSectionEpisode));
      }
    }
  }
  return result;
}

bool ValidateSpell(const SpellValidator& validator, Spell& spell) {
  const bool episodesOk = std::all_of(spell.episodes.begin(), spell.episodes.end(),
                                      [](const Episode& episode) { return episode.success; });
  const bool spellOk = validator.ValidateWholeSpell(spell);
  return episodesOk && spellOk;
}

}  // namespace hrg
