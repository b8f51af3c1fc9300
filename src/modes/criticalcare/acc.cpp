#include "modes/criticalcare/acc.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "modes/modetexts.h"
#include "records/calendar.h"
#include "records/datarecord.h"
#include "records/itemnames.h"
#include "records/text.h"
#include "refdata/referencedata.h"

namespace hrg {
namespace {

constexpr std::string_view kListUnitFunction = "ACC_CCUF";
constexpr std::string_view kListDays = "ACCDays";
constexpr std::string_view kFlagSet = "F";
constexpr std::string_view kZeroDays = "0";

constexpr std::string_view kNotInitialised =
    "Adult Critical Care Processor has not been initialised";

// The rules of the trigger table address "ACCDays" by position: this order is
// part of the reference data's contract.
constexpr std::array<std::string_view, 10> kDayArrayLayout = {
    kItemBcsd, kItemAcsd, kItemBrsd, kItemArsd,  kItemRsd,
    kItemNsd,  kItemDsd,  kItemLsd,  kItemCcl2d, kItemCcl3d};

// The day counts are validated against "ACCDays" and optional; the four
// counts that the day check sums are repaired to "0" when invalid.
constexpr ValidationRuleSpec kEpisodeRules[] = {
    {kItemAccCcuf, kListUnitFunction},
    {kItemBcsd, kListDays, true},
    {kItemAcsd, kListDays, true},
    {kItemBrsd, kListDays, true, kZeroDays},
    {kItemArsd, kListDays, true, kZeroDays},
    {kItemRsd, kListDays, true},
    {kItemNsd, kListDays, true},
    {kItemDsd, kListDays, true},
    {kItemLsd, kListDays, true},
    {kItemCcl2d, kListDays, true, kZeroDays},
    {kItemCcl3d, kListDays, true, kZeroDays},
};

constexpr auto kRequirements =
    JoinRequirements(ValidationNeeds<CountListed(kEpisodeRules)>(kEpisodeRules),
                     kQualifierListNeeds, UnitFunctionLookup::kRequirements);

// Days from `start` to `end`, negative when the end comes first. A text that
// is not eight characters long, or whose parts are not numbers, gives 0; a
// date that is not in the calendar gives -1.
int64_t DayDifference(std::string_view start, std::string_view end) {
  auto startDate = ReadDateParts(start);
  auto endDate = ReadDateParts(end);
  if (!startDate || !endDate) return 0;
  if (!IsValidCalendarDate(*startDate) || !IsValidCalendarDate(*endDate)) return -1;
  return DayNumber(*endDate) - DayNumber(*startDate);
}

void AppendDayArray(Episode& episode) {
  StringList& days = episode.arrayItem(kItemAccDays);
  days.reserve(days.size() + kDayArrayLayout.size());
  for (std::string_view name : kDayArrayLayout) days.emplace_back(episode.itemOrEmpty(name));
}

int64_t ReadDays(Episode& episode, std::string_view name) {
  return ReadLenientInteger(episode.item(name));
}

// The period's days counting both ends ("Calc_CC_Days", -1 when the dates do
// not give one) and "Flag" "F" when the dates or the support days disagree.
void CountDays(Episode& episode) {
  const std::string* start = episode.findItem(kItemCcStartDate);
  const std::string* discharge = episode.findItem(kItemCcDischargeDate);
  int64_t days = -1;
  if (start && discharge && !start->empty() && !discharge->empty()) {
    const int64_t difference = DayDifference(*start, *discharge);
    if (difference >= 0) days = difference + 1;
  }
  bool inconsistent = days < 0;

  const int64_t levelDays = ReadDays(episode, kItemCcl2d) + ReadDays(episode, kItemCcl3d);
  const int64_t respiratoryDays = ReadDays(episode, kItemBrsd) + ReadDays(episode, kItemArsd);
  if (levelDays > days || respiratoryDays > days || respiratoryDays > levelDays) {
    inconsistent = true;
  }
  if (inconsistent) episode.item(kItemFlag) = std::string(kFlagSet);
  episode.item(kItemCalcCcDays) = ToDecimal(days);
}

}  // namespace

ACCProcessor::Bindings::Bindings(const ReferenceData& data) : validator(&data.validationLists) {}

std::span<const Requirement> ACCProcessor::requirements() const { return kRequirements; }

bool ACCProcessor::Bindings::Bind(const ReferenceData& data) {
  validator.addRules(kEpisodeRules);
  return BuildQualifierLists(qualifiers, data) && unitFunctionLookup.Init(qualifiers, data);
}

bool ACCProcessor::Init(const ReferenceData& data) {
  if (!Rebind(bindings_, data)) return false;
  FieldList inputEpisode = ToFieldList({kItemAccCcuf});
  for (std::string_view name : kDayArrayLayout) inputEpisode.emplace_back(name);
  inputEpisode.emplace_back(kItemCcStartDate);
  inputEpisode.emplace_back(kItemCcDischargeDate);
  SetFieldLists({.inputEpisode = std::move(inputEpisode),
                 .outputEpisode = ToFieldList({kItemHrg, kItemCalcCcDays, kItemFlag})});
  return true;
}

// Before a successful Init the unit functions are not bound: nothing is
// grouped, so that no period looks grouped.
bool ACCProcessor::Process(Spell& spell) const {
  if (!bindings_) return FailNotInitialised(spell, kNotInitialised);
  bool allGrouped = true;
  for (Episode& episode : spell.episodes) {
    // Validation errors do not stop the grouping and counting; they fail the
    // period at the end.
    bindings_->validator.Validate(episode);
    AppendDayArray(episode);
    bindings_->unitFunctionLookup.Apply(episode);
    CountDays(episode);
    if (!SettleEpisode(episode)) allGrouped = false;
  }
  spell.success = allGrouped;
  return true;
}

}  // namespace hrg
