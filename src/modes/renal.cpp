#include "modes/renal.h"

#include <array>
#include <string>
#include <string_view>

#include "engine/findtrigger.h"
#include "modes/modetexts.h"
#include "records/datarecord.h"
#include "records/itemnames.h"
#include "records/text.h"
#include "refdata/referencedata.h"

namespace hrg {
namespace {

constexpr std::string_view kSettingRenal = "Renal";
constexpr std::string_view kKindModality = "RenalMod";

constexpr std::string_view kListVirus = "RenalBBV";
constexpr std::string_view kRenalError = "UZ14";

// The system's own text, spelling included.
constexpr std::string_view kNotInitialised = "Renal Processor has not been initalised";

// Upper-cased in this order; "RenalBBV" takes them in the other order below.
constexpr std::array<std::string_view, 3> kVirusItems = {kItemHbv, kItemHcv, kItemHiv};
constexpr std::array<std::string_view, 3> kVirusArrayLayout = {kItemHcv, kItemHbv, kItemHiv};

// The virus codes share one validation list; the other items are checked
// against the list of their own name.
constexpr ValidationRuleSpec kEpisodeRules[] = {
    {kItemAge, kItemAge},
    {kItemRenalMod, kItemRenalMod},
    {kItemRenalSite, kItemRenalSite},
    {kItemRenalAccess, kItemRenalAccess, true},
    {kItemHcv, kListVirus, true},
    {kItemHbv, kListVirus, true},
    {kItemHiv, kListVirus, true},
};

constexpr Requirement kModalityNeed = NeedTriggerKind(kSettingRenal, kKindModality);

constexpr auto kRequirements =
    JoinRequirements(ValidationNeeds<CountListed(kEpisodeRules)>(kEpisodeRules),
                     kQualifierListNeeds, std::array{kModalityNeed});

}  // namespace

RenalProcessor::Bindings::Bindings(const ReferenceData& data) : validator(&data.validationLists) {}

std::span<const Requirement> RenalProcessor::requirements() const { return kRequirements; }

bool RenalProcessor::Bindings::Bind(const ReferenceData& data) {
  validator.addRules(kEpisodeRules);
  if (!BuildQualifierLists(qualifiers, data)) return false;
  modalityTable = FindTriggerKind(data, kModalityNeed);
  return modalityTable != nullptr;
}

bool RenalProcessor::Init(const ReferenceData& data) {
  if (!Rebind(bindings_, data)) return false;
  SetFieldLists({.inputEpisode = ToFieldList({kItemRenalMod, kItemRenalSite, kItemRenalAccess,
                                              kItemHbv, kItemHcv, kItemHiv, kItemAge}),
                 .outputEpisode = ToFieldList({kItemHrg})});
  return true;
}

// Normalises the optional items (present, virus codes in upper case) and
// validates.
bool RenalProcessor::PrepareEpisode(Episode& episode) const {
  episode.item(kItemRenalAccess);  // a missing access is kept as an empty item
  for (std::string_view name : kVirusItems) ToUpperAscii(episode.item(name));
  return bindings_->validator.Validate(episode);
}

void RenalProcessor::GroupModality(Episode& episode, bool& grouped) const {
  const std::string& modality = episode.item(kItemRenalMod);
  const TriggerGroupList* groups = FindTextPtr(*bindings_->modalityTable, modality);
  if (!groups) return;
  TriggerMatch match;
  if (!FindTrigger(bindings_->qualifiers, episode, *groups, match, false)) return;
  const TriggerEntry& entry = *match.entry;
  if (!entry.hrg.empty() && entry.hrg.front() == kChapterU) {
    if (entry.hrgError == kRenalError) {
      grouped = false;
      episode.addError(
          ErrorEntry::Plain(kItemRenalMod, modality, kMsgUz14RenalError, kSectionEpisode));
    }
    return;
  }
  if (grouped) episode.item(kItemHrg) = entry.hrg;
}

bool RenalProcessor::Process(Spell& spell) const {
  spell.success = false;
  if (!bindings_) return FailNotInitialised(spell, kNotInitialised);
  // A spell without episodes is answered but not successful.
  if (spell.episodes.empty()) return true;
  bool allGrouped = true;
  for (Episode& episode : spell.episodes) {
    bool grouped = PrepareEpisode(episode);
    StringList& viruses = episode.arrayItem(kItemRenalBbv);
    for (std::string_view name : kVirusArrayLayout) viruses.emplace_back(episode.item(name));
    // The search runs after a failed validation too, so the renal error is
    // reported beside the validation errors.
    GroupModality(episode, grouped);
    episode.success = grouped;
    if (!grouped) {
      episode.item(kItemHrg) = std::string(kUngroupedHrg);
      allGrouped = false;
    }
  }
  spell.success = allGrouped;
  return true;
}

}  // namespace hrg
