#include "modes/em.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/findtrigger.h"
#include "modes/modetexts.h"
#include "records/datarecord.h"
#include "records/itemnames.h"
#include "refdata/referencedata.h"

namespace hrg {
namespace {

constexpr std::string_view kKindCombination = "Combination";

// Codes that stand in for a missing side of the pair.
constexpr std::string_view kDefaultInvest = "24";
constexpr std::string_view kDefaultTreat = "99";

constexpr std::string_view kInvestPrefix = "I ";
constexpr std::string_view kTreatPrefix = "+T ";

constexpr std::string_view kNotInitialised =
    "Emergency Medicine Processor has not been initialised";

// The combination table's value of an investigation and treatment pair,
// "I <invest>+T <treat>". Built on the stack for the usual short codes, since
// every pair of every attendance is looked up.
class CombinationValue {
 public:
  CombinationValue(std::string_view invest, std::string_view treat) {
    const size_t size = kInvestPrefix.size() + invest.size() + kTreatPrefix.size() + treat.size();
    if (size > inline_.size()) long_.resize(size);
    char* const start = size <= inline_.size() ? inline_.data() : long_.data();
    char* out = start;
    for (std::string_view part : {kInvestPrefix, invest, kTreatPrefix, treat}) {
      out = std::copy(part.begin(), part.end(), out);
    }
    text_ = std::string_view(start, size);
  }
  std::string_view text() const { return text_; }

 private:
  std::array<char, 32> inline_;
  std::string long_;
  std::string_view text_;
};

// Whether some entry of the groups assigns an HRG below `best`: a pair whose
// entries cannot beat the best so far need not have its rules decided.
bool AnyHrgBelow(const TriggerGroupList& groups, const std::string& best) {
  for (const TriggerGroup& group : groups) {
    for (const TriggerEntry& entry : group.entries) {
      if (entry.hrg < best) return true;
    }
  }
  return false;
}

// Each item is checked against the validation list of its own name.
constexpr ValidationRuleSpec kEpisodeRules[] = {
    {kItemInvest, kItemInvest, true},
    {kItemTreat, kItemTreat, true},
    {kItemAge, kItemAge},
    {kItemAePatGroup, kItemAePatGroup, true},
};

constexpr Requirement kCombinationNeed = NeedTriggerKind(kSettingEm, kKindCombination);

constexpr auto kRequirements = JoinRequirements(
    std::array{kCombinationNeed}, kQualifierListNeeds, PatientGroupOverride::kRequirements,
    ValidationNeeds<CountListed(kEpisodeRules)>(kEpisodeRules));

}  // namespace

EMProcessor::Bindings::Bindings(const ReferenceData& data) : validator(&data.validationLists) {}

std::span<const Requirement> EMProcessor::requirements() const { return kRequirements; }

bool EMProcessor::Bindings::Bind(const ReferenceData& data) {
  combinationTable = FindTriggerKind(data, kCombinationNeed);
  if (!combinationTable || !BuildQualifierLists(qualifiers, data)) return false;
  if (!patientGroupOverride.Init(qualifiers, data)) return false;
  validator.addRules(kEpisodeRules);
  return true;
}

bool EMProcessor::Init(const ReferenceData& data) {
  if (!Rebind(bindings_, data)) return false;
  SetFieldLists({.inputEpisode = ToFieldList({kItemAge, kItemAePatGroup, kItemInvest, kItemTreat}),
                 .outputEpisode = ToFieldList({kItemHrg})});
  return true;
}

// Fills in the missing side of the pair and validates; the "is blank" errors
// for a pair missing on both sides do not make the result false, they fail the
// episode in the final check.
bool EMProcessor::PrepareEpisode(Episode& episode) const {
  StringList& invest = episode.arrayItem(kItemInvest);
  StringList& treat = episode.arrayItem(kItemTreat);
  if (invest.empty() && treat.empty()) {
    episode.addError(ErrorEntry::AtPosition(kItemInvest, "", 0, kMsgBlank, kSectionEpisode));
    episode.addError(ErrorEntry::AtPosition(kItemTreat, "", 0, kMsgBlank, kSectionEpisode));
  }
  if (invest.empty() && !treat.empty()) invest = {std::string(kDefaultInvest)};
  if (!invest.empty() && treat.empty()) treat = {std::string(kDefaultTreat)};
  return bindings_->validator.Validate(episode);
}

// Keeps the lowest HRG (byte order) over every investigation-treatment pair in
// the episode's "HRG"; the first pair wins a tie.
void EMProcessor::SearchCombinations(Episode& episode, Spell& spell) const {
  std::string& best = episode.item(kItemHrg);
  const StringList& invest = episode.arrayItem(kItemInvest);
  const StringList& treat = episode.arrayItem(kItemTreat);
  for (const std::string& investCode : invest) {
    for (const std::string& treatCode : treat) {
      const TriggerGroupList* groups =
          FindTextPtr(*bindings_->combinationTable, CombinationValue(investCode, treatCode).text());
      if (!groups) continue;
      if (!best.empty() && !AnyHrgBelow(*groups, best)) continue;
      TriggerMatch match;
      if (!FindTrigger(bindings_->qualifiers, episode, *groups, match, false)) continue;
      const std::string& hrg = match.entry->hrg;
      if (!best.empty() && !(hrg < best)) continue;
      best = hrg;
      spell.item(kItemPinv) = investCode;
      spell.item(kItemPtre) = treatCode;
    }
  }
}

bool EMProcessor::Process(Spell& spell) const {
  if (!bindings_) return FailNotInitialised(spell, kNotInitialised);
  bool allGrouped = true;
  for (Episode& episode : spell.episodes) {
    if (PrepareEpisode(episode)) {
      SearchCombinations(episode, spell);
      bindings_->patientGroupOverride.Apply(episode);
    }
    std::string& hrg = episode.item(kItemHrg);
    if (!hrg.empty() && episode.errors.empty()) {
      episode.success = true;
    } else {
      hrg = std::string(kUngroupedHrg);
      allGrouped = false;
    }
  }
  spell.success = allGrouped;
  return true;
}

}  // namespace hrg
