/*
 * Prepares, checks and groups each day on its own, carrying nothing from one day to the next. The
 * weight band is derived first so that the validator can check it, and only a day that passes both
 * the date checks and the validation gains derived activity codes and an HRG. The derived codes
 * join the day's own list before the dominant code is sought, so they compete by rank with the
 * codes already there. A day that fails is flagged itself and leaves the spell's result alone.
 */
#include "modes/criticalcare/ncc.h"

#include <charconv>
#include <string>
#include <system_error>

#include "modes/criticalcare/criticalcaredays.h"
#include "records/datarecord.h"
#include "records/errorcatalogue.h"
#include "records/itemnames.h"
#include "records/text.h"
#include "refdata/referencedata.h"

namespace hrg {
namespace {

constexpr std::string_view kListDisMeth = "DISMETH";
constexpr std::string_view kListAgeDays = "Age_days";
constexpr std::string_view kListCcac = "CCAC";
constexpr std::string_view kListNccCcuf = "NCC_CCUF";
constexpr std::string_view kListPerWtBand = "PerWtBand";
constexpr std::string_view kListGestLen = "GestLen";
constexpr std::string_view kDefaultZero = "0";

// The empty refinement setting means a single stage, and the floor of -1 lets a code of rank 0
// become dominant.
constexpr ActivityGroupingTables kNeonatalTables{"NCCHier", "NCC1", {}, -1};

// A rule whose validation list is missing is left out; it does not fail Init.
constexpr ValidationRuleSpec kEpisodeRules[] = {
    {kItemDismeth, kListDisMeth},
    {kItemAgeDays, kListAgeDays, false, kDefaultZero},
    {kItemCcac, kListCcac, true},
    {kItemNccCcuf, kListNccCcuf},
    {kItemPerWtBand, kListPerWtBand, false, {}, kItemPerWt},
    {kItemGestLen, kListGestLen, false, kDefaultZero},
};

// Built at compile time from the same rules and tables that Init binds, so a change to either
// carries over to the requirements.
constexpr auto kRequirements = JoinRequirements(
    ValidationNeeds<CountListed(kEpisodeRules)>(kEpisodeRules), kQualifierListNeeds,
    ActivityGroupingNeeds<kNeonatalTables.needCount()>(kNeonatalTables));

constexpr std::string_view kBandUpTo2000 = "0001_2000";
constexpr std::string_view kBandAbove2000 = "2001_9999";
constexpr size_t kWeightDigitsMax = 3;

constexpr std::string_view kCodeIntensive = "09";
constexpr std::string_view kCodeSpecialCare = "01";
constexpr std::string_view kUnitFunctionThirteen = "13";
constexpr std::string_view kCodeThree = "3";
constexpr std::string_view kCodeThreeTwoDigits = "03";

constexpr std::string_view kErrorNeonatal = "UZ11";
constexpr std::string_view kErrorInappropriateCcac = "UZ21";

constexpr std::string_view kNotInitialised = "NCC Processor has not been initialised";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// At most three digits, an optional full stop, at most three digits.
bool HasWeightForm(std::string_view weight) {
  // Checks the form only: "123.456" passes and is turned down later by its size. Signs and
  // exponents such as "-1" or "1e1", which std::from_chars would accept, stop here.
  const size_t stop = weight.find('.');
  const std::string_view whole = weight.substr(0, stop);
  const std::string_view fraction =
      stop == std::string_view::npos ? std::string_view() : weight.substr(stop + 1);
  for (std::string_view part : {whole, fraction}) {
    if (part.size() > kWeightDigitsMax) return false;
    for (char c : part) {
      if (!IsDigit(c)) return false;  // a second full stop lands here too
    }
  }
  return true;
}

bool HasCode(const StringList& codes, std::string_view code) {
  for (const std::string& element : codes) {
    if (element == code) return true;
  }
  return false;
}

// At 34 weeks an age of 7 days still needs the code and 8 does not; at 35 weeks the last such age
// is 2 days. From 36 weeks on, an age below 3 days counts only with the lower weight band. A
// gestation of 0 falls under the first test.
bool NeedsIntensiveCode(int64_t gestationWeeks, int64_t ageDays, std::string_view band) {
  if (gestationWeeks < 34) return true;
  if (gestationWeeks == 34 && ageDays < 8) return true;
  if (gestationWeeks == 35 && ageDays < 3) return true;
  return ageDays < 3 && band == kBandUpTo2000;
}

bool NeedsSpecialCareCode(Episode& day, const StringList& activities) {
  // Both dates have passed CheckDayDates by the time this runs, so two blank dates cannot pass for
  // a death on the day of care.
  if (day.item(kItemDisdate) == day.item(kItemCcDate) &&
      day.itemOrEmpty(kItemDismeth) == kDischargeMethodDied) {
    return true;
  }
  return day.itemOrEmpty(kItemNccCcuf) == kUnitFunctionThirteen &&
         (HasCode(activities, kCodeThreeTwoDigits) || HasCode(activities, kCodeThree));
}

// A weight of "1.5" gives the band "0001_2000", while "12" fits no band and is passed on as it is.
// Without a weight item no band is derived.
void DeriveWeightBand(Episode& day) {
  const std::string* weight = day.findItem(kItemPerWt);
  if (!weight) return;
  std::optional<std::string_view> band = WeightBand(*weight);
  // Copied when unusable, so that validation reports it against "PerWt".
  const std::string value = band ? std::string(*band) : *weight;
  day.insertItem(kItemPerWtBand, value);
}

}  // namespace

std::optional<std::string_view> WeightBand(std::string_view weight) {
  if (!HasWeightForm(weight)) return std::nullopt;
  float kilograms = 0.0f;
  const char* last = weight.data() + weight.size();
  auto [end, error] = std::from_chars(weight.data(), last, kilograms);
  // An empty text or a lone full stop has the right form but holds no number, and is rejected
  // here.
  if (error != std::errc() || end != last) return std::nullopt;
  // The bands meet at 2.0, which belongs to the lower one: "2.000" is in the lower band, "2.001"
  // in the upper, and "0" and "10" in neither.
  if (kilograms > 0.0f && kilograms <= 2.0f) return kBandUpTo2000;
  if (kilograms > 2.0f && kilograms < 10.0f) return kBandAbove2000;
  return std::nullopt;
}

NCCProcessor::NCCProcessor() = default;
NCCProcessor::~NCCProcessor() = default;

std::span<const Requirement> NCCProcessor::requirements() const { return kRequirements; }

bool NCCProcessor::Init(const ReferenceData& data) {
  // The field lists are set only after binding has succeeded, so a failed Init does not touch
  // them.
  if (!Rebind(bindings_, data, kNeonatalTables, kEpisodeRules)) return false;
  SetFieldLists({.inputEpisode =
                     ToFieldList({kItemProcodet, kItemCcDate, kItemDisdate, kItemNccCcuf,
                                  kItemAgeDays, kItemDismeth, kItemGestLen, kItemPerWt, kItemCcac}),
                 .outputEpisode = ToFieldList({kItemHrg})});
  return true;
}

void NCCProcessor::GroupByDominantActivity(Episode& day) const {
  std::optional<size_t> position = bindings_->activityGrouping.FindDominantActivity(day);
  if (!position) return;
  const TriggerEntry* entry = bindings_->activityGrouping.DeriveActivityHrg(day, *position);
  // The HRG is already stored at this point; what follows only decides how a UZ code is reported.
  // Two of them become errors that name the dominant code, and the others go into the error item.
  if (!entry || !IsUzCode(entry->hrgError)) return;
  const std::string& dominantCode = day.item(kItemDomCc);
  // Counts from 0 in the list with the derived codes included: after two codes sent in, a derived
  // "09" is reported at 2.
  const long long index = static_cast<long long>(*position);
  if (entry->hrgError == kErrorNeonatal) {
    day.addError(ErrorEntry::AtPosition(kItemCcac, dominantCode, index, kMsgUz11NeonatalError,
                                        kSectionEpisode));
  } else if (entry->hrgError == kErrorInappropriateCcac) {
    day.addError(ErrorEntry::AtPosition(kItemCcac, dominantCode, index, kMsgUz21CcacInappropriate,
                                        kSectionEpisode));
  } else {
    day.item(kItemHrgError) = entry->hrgError;
  }
}

void NCCProcessor::GroupValidDay(Episode& day) const {
  const int64_t ageDays = ReadLenientInteger(day.item(kItemAgeDays));
  const int64_t gestationWeeks = ReadLenientInteger(day.item(kItemGestLen));
  day.item(kItemNccCcuf);  // read with creation, like the two numbers

  StringList& activities = day.arrayItem(kItemCcac);
  const bool intensive =
      NeedsIntensiveCode(gestationWeeks, ageDays, day.itemOrEmpty(kItemPerWtBand));
  // Decided before the list grows, so the test sees only the codes the day came with.
  const bool specialCare = NeedsSpecialCareCode(day, activities);
  // The filler goes only into a list without elements. An empty list at 33 weeks becomes "99",
  // "09". A derived code that is already present is added again, which changes nothing in the
  // choice because the earlier of two equal ranks wins.
  if (activities.empty()) activities.push_back(std::string(kCodeNoActivity));
  if (intensive) activities.push_back(std::string(kCodeIntensive));
  if (specialCare) activities.push_back(std::string(kCodeSpecialCare));
  GroupByDominantActivity(day);
}

bool NCCProcessor::Process(Spell& spell) const {
  // Without a successful Init the tables are not bound: say so rather than
  // group with nothing.
  if (!bindings_) return FailNotInitialised(spell, kNotInitialised);
  for (Episode& day : spell.episodes) {
    DeriveWeightBand(day);
    day.arrayItem(kItemCcac);
    // Kept in a variable rather than ending the day, so that a day with bad dates still has its
    // other items validated and reported.
    const bool datesValid = CheckDayDates(day);
    const bool validated = bindings_->validator.Validate(day);
    if (datesValid && validated) GroupValidDay(day);

    // Runs for days that were not grouped as well, and a false result does not stop the loop.
    if (!SettleEpisode(day)) day.item(kItemGroupingMethodFlag) = std::string(kFlagNotGrouped);
  }
  // The days' results do not enter the spell's.
  spell.success = spell.errors.empty();
  return true;
}

}  // namespace hrg
