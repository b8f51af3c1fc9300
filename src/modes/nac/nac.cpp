/*
 * Groups outpatient attendances by passing each episode through upper-casing, validation, code
 * combinations, two unbundling steps, the procedure-driven HRG and the final decision. The steps
 * hand their results on through the episode's items and error list, so their order matters. Init
 * builds the bound tables as one struct, and Process refuses to group without it. The spell
 * succeeds only if each attendance does, while the return value of Process says whether grouping
 * could run at all.
 */
#include "modes/nac/nac.h"

#include <string>

#include "modes/outpatienttexts.h"
#include "records/datarecord.h"
#include "records/errorcatalogue.h"
#include "records/itemnames.h"
#include "records/text.h"
#include "refdata/referencedata.h"

namespace hrg {
namespace {

constexpr std::string_view kListAge = "Age";
constexpr std::string_view kListSex = "SEX";
constexpr std::string_view kListMainSpecialty = "MAINSPEF";
constexpr std::string_view kListTreatmentFunction = "TRETSPEF";
constexpr std::string_view kListFirstAttendance = "FIRSTATT";
constexpr std::string_view kListOpcs = "OPCS";

// A rule whose validation list is missing is left out; it does not fail Init.
constexpr ValidationRuleSpec kEpisodeRules[] = {
    {kItemAge, kListAge},
    {kItemSex, kListSex},
    {kItemMainspef, kListMainSpecialty},
    {kItemTretspef, kListTreatmentFunction},
    {kItemFirstatt, kListFirstAttendance},
    {kItemProcedure, kListOpcs, true},
};

// Required of the reference data, although no grouping step reads it.
constexpr Requirement kMainSpecialtyNeed = NeedTriggerKind("Core6", "MAINSPEF");

constexpr auto kAllRequirements = JoinRequirements(
    ValidationNeeds<CountListed(kEpisodeRules)>(kEpisodeRules), CodeDeleteLogic::kRequirements,
    kQualifierListNeeds, CombinationLogic::kRequirements, ProcedureUnbundling::kRequirements,
    PalliativeUnbundling::kRequirements, ProcedureHrgDeriver::kRequirements,
    OutpatientHrgDecision::kRequirements, std::array{kMainSpecialtyNeed});
// The joined list comes from separate components that may declare the same entry, and
// requirements() promises each entry once, so repeats are dropped here at compile time.
constexpr auto kRequirements =
    DistinctRequirements<CountDistinct(kAllRequirements)>(kAllRequirements);

// An attendance lasts no day.
constexpr std::string_view kAttendanceDuration = "0";

constexpr std::string_view kNotInitialised = "NAC Processor has not been initalised";

}  // namespace

NACProcessor::NACProcessor() = default;
NACProcessor::~NACProcessor() = default;

NACProcessor::Bindings::Bindings(const ReferenceData& data) : validator(&data.validationLists) {}

std::span<const Requirement> NACProcessor::requirements() const { return kRequirements; }

bool NACProcessor::Init(const ReferenceData& data) {
  if (!Rebind(bindings_, data)) return false;
  SetFieldLists({.inputEpisode = ToFieldList({kItemAge, kItemSex, kItemMainspef, kItemTretspef,
                                              kItemFirstatt, kItemProcedure}),
                 .outputEpisode = ToFieldList({kItemHrg, kItemGroupingMethodFlag, kItemDgvp,
                                               kItemAltHrg, kItemUnbundledHrg})});
  return true;
}

bool NACProcessor::Bindings::Bind(const ReferenceData& data) {
  validator.addRules(kEpisodeRules);
  // The order follows the dependencies: combinationLogic and procedureUnbundling take both
  // codeDeleteLogic and the qualifier lists, so those two are built first. The chain stops at the
  // first failure, and Rebind then discards the whole struct, so Process does not see half-bound
  // components.
  return codeDeleteLogic.Init(data) && BuildQualifierLists(qualifiers, data) &&
         combinationLogic.Init(codeDeleteLogic, qualifiers, data) &&
         procedureUnbundling.Init(qualifiers, codeDeleteLogic, data) &&
         palliativeUnbundling.Init(qualifiers, data) &&
         procedureDerivation.Init(qualifiers, data) && outpatientDecision.Init(qualifiers, data) &&
         FindTriggerKind(data, kMainSpecialtyNeed) != nullptr;
}

bool NACProcessor::PrepareAttendance(Episode& attendance) const {
  attendance.arrayItem(kItemDiagnosis);
  attendance.arrayItem(kItemDiagnosisCc);
  // Done before validation and grouping because later comparisons are case-sensitive: "x622" has
  // to become "X622" to count as that code in the outpatient decision.
  for (std::string& code : attendance.arrayItem(kItemProcedure)) ToUpperAscii(code);
  return bindings_->validator.Validate(attendance);
}

// A failed validation does not stop the steps. They all run, and the result is overridden near the
// end.
bool NACProcessor::GroupAttendance(Episode& attendance) const {
  attendance.success = false;
  const bool validated = PrepareAttendance(attendance);
  // Copied after upper-casing but before the combination and unbundling steps, so this item keeps
  // the list as it stood when grouping began.
  attendance.arrayItem(kItemProcedureOld) = attendance.arrayItem(kItemProcedure);
  attendance.item(kItemEpiDur) = std::string(kAttendanceDuration);
  bindings_->combinationLogic.ApplyCombinations(attendance);
  const bool unbundled = bindings_->procedureUnbundling.Apply(attendance);
  bindings_->palliativeUnbundling.Apply(attendance);
  bindings_->procedureDerivation.Apply(attendance);
  bindings_->outpatientDecision.Apply(attendance);

  bool succeeded = true;
  // Overrides whatever the decision stored: an attendance given "WF01A" with flag "O" still ends
  // as "UZ01Z" with flag "U" if validation or procedure unbundling returned false.
  if (!unbundled || !validated) {
    attendance.item(kItemHrg) = std::string(kUngroupedHrg);
    attendance.item(kItemGroupingMethodFlag) = std::string(kFlagNotGrouped);
    succeeded = false;
  }
  // Covers both ways of reaching "UZ01Z", the override above and the decision's own choice, so an
  // ungrouped attendance carries no alternative HRG.
  if (attendance.itemOrEmpty(kItemHrg) == kUngroupedHrg) attendance.item(kItemAltHrg).clear();
  // The attendance's flag depends on its errors alone, whereas the return value also reflects the
  // override. If unbundling returns false without filing an error, the attendance is marked
  // successful but the spell is not.
  if (attendance.errors.empty()) {
    attendance.success = true;
  } else {
    succeeded = false;
  }
  return succeeded;
}

bool NACProcessor::Process(Spell& spell) const {
  spell.success = false;
  // Never initialised, or the last Init failed and left the mode unbound: it
  // cannot group. Both get the same error, because in both cases it has not
  // been initialised with usable tables.
  if (!bindings_) return FailNotInitialised(spell, kNotInitialised);
  // A spell without episodes keeps the success value false set above, yet returns true, because
  // nothing failed internally.
  if (spell.episodes.empty()) return true;

  bool spellResult = true;
  for (Episode& attendance : spell.episodes) {
    // The loop goes on after a failure so that the remaining attendances still get their own HRG
    // and flags.
    if (!GroupAttendance(attendance)) spellResult = false;
  }
  spell.success = spellResult;
  return true;
}

}  // namespace hrg
