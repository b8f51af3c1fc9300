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

}  // namespace

bool EMProcessor::Init(const ReferenceData& data) {
  // Drop every binding of an earlier load first, so that a failed Init leaves
  // nothing pointing into tables that the load has replaced. The validator
  // holds list pointers too and goes with them.
  combinationTable_ = nullptr;
  validator_.reset();
  qualifiers_.clear();
  patientGroupOverride_.Reset();

  if (!data.findTriggerSetting(kSettingEm)) return false;
  const TriggerValueMap* combinations = data.findTriggerKind(kSettingEm, kKindCombination);
  if (!combinations) return false;
  if (!BuildQualifierLists(qualifiers_, data)) return false;
  if (!patientGroupOverride_.Init(qualifiers_, data)) return false;
  combinationTable_ = combinations;

  SetFieldLists({.inputEpisode = ToFieldList({kItemAge, kItemAePatGroup, kItemInvest, kItemTreat}),
                 .outputEpisode = ToFieldList({kItemHrg})});

  // Each item is checked against the validation list of its own name. A
  // missing list leaves its rule out of the validator; it does not fail the
  // preparation.
  validator_ = std::make_unique<EpisodeValidator>(&data.validationLists);
  validator_->addRule(kItemInvest, kItemInvest, 1);
  validator_->addRule(kItemTreat, kItemTreat, 1);
  validator_->addRule(kItemAge, kItemAge, 0);
  validator_->addRule(kItemAePatGroup, kItemAePatGroup, 1);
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
  return validator_->Validate(episode);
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
          FindTextPtr(*combinationTable_, CombinationValue(investCode, treatCode).text());
      if (!groups) continue;
      if (!best.empty() && !AnyHrgBelow(*groups, best)) continue;
      TriggerMatch match;
      if (!FindTrigger(qualifiers_, episode, *groups, match, false)) continue;
      const std::string& hrg = match.entry->hrg;
      if (!best.empty() && !(hrg < best)) continue;
      best = hrg;
      spell.item(kItemPinv) = investCode;
      spell.item(kItemPtre) = treatCode;
    }
  }
}

bool EMProcessor::Process(Spell& spell) const {
  if (!combinationTable_ || !validator_) return FailNotInitialised(spell, kNotInitialised);
  bool allGrouped = true;
  for (Episode& episode : spell.episodes) {
    if (PrepareEpisode(episode)) {
      SearchCombinations(episode, spell);
      patientGroupOverride_.Apply(episode);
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
