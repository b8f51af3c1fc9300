/*
 * Works through the days of a spell in order, carrying forward how many days have kept activity
 * code "13" and how long the current activity runs are. Each day is checked first, then its codes
 * and discharge method are adjusted, and it is grouped only if the checks passed. A day that fails
 * them still counts towards the "13" limit but leaves the runs as they were. One day that does not
 * settle makes the whole spell unsuccessful.
 */
#include "modes/criticalcare/pcc.h"

#include <string>

#include "modes/criticalcare/criticalcaredays.h"
#include "records/datarecord.h"
#include "records/errorcatalogue.h"
#include "records/itemnames.h"
#include "records/text.h"
#include "refdata/referencedata.h"

namespace hrg {
namespace {

constexpr std::string_view kListPccCcuf = "PCC_CCUF";
constexpr std::string_view kListCcac = "CCAC";
constexpr std::string_view kListDisMeth = "DISMETH";
constexpr std::string_view kListIcd = "ICD";
constexpr std::string_view kListOpcs = "OPCS";

// With a floor of 0, a code ranked 0 in the hierarchy can never be dominant.
constexpr ActivityGroupingTables kPaediatricTables{"PCCHier", "PCC1", "PCC2", 0};

// A rule whose validation list is missing is left out; it does not fail Init.
constexpr ValidationRuleSpec kEpisodeRules[] = {
    {kItemPccCcuf, kListPccCcuf},      {kItemCcac, kListCcac, true},
    {kItemDismeth, kListDisMeth},      {kItemDiagnosis, kListIcd, true},
    {kItemProcedure, kListOpcs, true},
};

constexpr auto kRequirements = JoinRequirements(
    ValidationNeeds<CountListed(kEpisodeRules)>(kEpisodeRules), kQualifierListNeeds,
    ActivityGroupingNeeds<kPaediatricTables.needCount()>(kPaediatricTables));

// Only this many days of a spell may keep activity code "13".
constexpr std::string_view kCodeThirteen = "13";
constexpr int kThirteenDayLimit = 7;

// A day other than the discharge day cannot end in death: "4" becomes "9".
constexpr std::string_view kDischargeMethodNotApplicable = "9";

constexpr std::string_view kNotInitialised = "PCC Processor has not been initialised";

void UpperCaseCodes(Episode& day, std::string_view name) {
  for (std::string& code : day.arrayItem(name)) ToUpperAscii(code);
}

// Keeps "13" while fewer than seven earlier days kept one, blanks it after.
void LimitThirteen(Episode& day, int& daysKeepingThirteen) {
  bool keeps = false;
  for (std::string& code : day.arrayItem(kItemCcac)) {
    if (code != kCodeThirteen) continue;
    // The limit counts days, not codes: a seventh day holding "13" twice keeps both and adds one,
    // and from the eighth day on each "13" is blanked.
    if (daysKeepingThirteen < kThirteenDayLimit) {
      keeps = true;
    } else {
      // Blanked rather than removed, so the other codes keep their positions.
      code.clear();
    }
  }
  if (keeps) ++daysKeepingThirteen;
}

void AdjustDischargeMethod(Episode& day) {
  std::string* method = day.findItem(kItemDismeth);
  if (!method || *method != kDischargeMethodDied) return;
  // The dates are compared as text, so this also works on a day whose dates failed their check.
  if (day.item(kItemDisdate) != day.item(kItemCcDate)) {
    *method = std::string(kDischargeMethodNotApplicable);
  }
}

}  // namespace

PCCProcessor::PCCProcessor() = default;
PCCProcessor::~PCCProcessor() = default;

std::span<const Requirement> PCCProcessor::requirements() const { return kRequirements; }

bool PCCProcessor::Init(const ReferenceData& data) {
  if (!Rebind(bindings_, data, kPaediatricTables, kEpisodeRules)) return false;
  SetFieldLists(
      {.inputEpisode = ToFieldList({kItemProcodet, kItemCcDate, kItemDisdate, kItemDismeth,
                                    kItemPccCcuf, kItemCcac, kItemProcedure, kItemDiagnosis}),
       .outputEpisode = ToFieldList({kItemHrg})});
  return true;
}

bool PCCProcessor::PrepareDay(Episode& day) const {
  const bool datesValid = CheckDayDates(day);
  // Comes before validation, so a code sent as "j45" is checked and kept as "J45".
  UpperCaseCodes(day, kItemDiagnosis);
  UpperCaseCodes(day, kItemProcedure);
  const bool validated = bindings_->validator.Validate(day);
  return datesValid && validated;
}

bool PCCProcessor::Process(Spell& spell) const {
  // Without a successful Init the tables are not bound: say so rather than
  // group with nothing.
  if (!bindings_) return FailNotInitialised(spell, kNotInitialised);
  if (spell.episodes.empty()) {
    spell.success = true;
    return true;
  }

  int daysKeepingThirteen = 0;
  ActivityRuns runs;
  bool allDaysSucceeded = true;
  for (Episode& day : spell.episodes) {
    // Validity is settled on the codes as sent; the blanking and the filler code below are not
    // validated again.
    const bool valid = PrepareDay(day);
    LimitThirteen(day, daysKeepingThirteen);
    StringList& activities = day.arrayItem(kItemCcac);
    // Has to follow the "13" limit, which can leave nothing but blanks: on an eighth day a list of
    // just "13" becomes a blank followed by "99".
    if (!HasNonEmptyCode(activities)) activities.push_back(std::string(kCodeNoActivity));
    AdjustDischargeMethod(day);
    // The result needs no test, because Apply fails only when not ready and the bindings exist
    // only after a successful Init.
    if (valid) bindings_->activityGrouping.Apply(day, runs);

    if (!SettleEpisode(day)) allDaysSucceeded = false;
  }
  spell.success = allDaysSucceeded;
  return true;
}

}  // namespace hrg
