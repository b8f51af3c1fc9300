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

constexpr std::string_view kSettingMainSpecialty = "Core6";
constexpr std::string_view kKindMainSpecialty = "MAINSPEF";

// An attendance lasts no day.
constexpr std::string_view kAttendanceDuration = "0";

constexpr std::string_view kNotInitialised = "NAC Processor has not been initalised";

}  // namespace

NACProcessor::NACProcessor() = default;
NACProcessor::~NACProcessor() = default;

void NACProcessor::ResetBindings() {
  ready_ = false;
  codeDeleteLogic_.Reset();
  qualifiers_.clear();
  combinationLogic_.Reset();
  procedureUnbundling_.Reset();
  palliativeUnbundling_.Reset();
  procedureDerivation_.Reset();
  outpatientDecision_.Reset();
  mainSpecialtyTriggers_ = nullptr;
}

bool NACProcessor::Init(const ReferenceData& data) {
  // Nothing of an earlier load may stay bound, whatever fails below.
  ResetBindings();

  // A rule whose validation list is missing is left out; it does not fail Init.
  validator_ = std::make_unique<EpisodeValidator>(&data.validationLists);
  validator_->addRule(kItemAge, kListAge, 0);
  validator_->addRule(kItemSex, kListSex, 0);
  validator_->addRule(kItemMainspef, kListMainSpecialty, 0);
  validator_->addRule(kItemTretspef, kListTreatmentFunction, 0);
  validator_->addRule(kItemFirstatt, kListFirstAttendance, 0);
  validator_->addRule(kItemProcedure, kListOpcs, 1);

  if (!codeDeleteLogic_.Init(data)) return false;
  if (!BuildQualifierLists(qualifiers_, data)) return false;
  if (!combinationLogic_.Init(codeDeleteLogic_, qualifiers_, data)) return false;
  if (!procedureUnbundling_.Init(qualifiers_, codeDeleteLogic_, data)) return false;
  if (!palliativeUnbundling_.Init(qualifiers_, data)) return false;
  if (!procedureDerivation_.Init(qualifiers_, data)) return false;
  if (!outpatientDecision_.Init(qualifiers_, data)) return false;
  mainSpecialtyTriggers_ = data.findTriggerKind(kSettingMainSpecialty, kKindMainSpecialty);
  if (!mainSpecialtyTriggers_) return false;

  SetFieldLists({.inputEpisode = ToFieldList({kItemAge, kItemSex, kItemMainspef, kItemTretspef,
                                              kItemFirstatt, kItemProcedure}),
                 .outputEpisode = ToFieldList({kItemHrg, kItemGroupingMethodFlag, kItemDgvp,
                                               kItemAltHrg, kItemUnbundledHrg})});
  ready_ = true;
  return true;
}

bool NACProcessor::PrepareAttendance(Episode& attendance) const {
  attendance.arrayItem(kItemDiagnosis);
  attendance.arrayItem(kItemDiagnosisCc);
  for (std::string& code : attendance.arrayItem(kItemProcedure)) ToUpperAscii(code);
  return validator_->Validate(attendance);
}

bool NACProcessor::GroupAttendance(Episode& attendance) const {
  attendance.success = false;
  const bool validated = PrepareAttendance(attendance);
  attendance.arrayItem(kItemProcedureOld) = attendance.arrayItem(kItemProcedure);
  attendance.item(kItemEpiDur) = std::string(kAttendanceDuration);
  combinationLogic_.ApplyCombinations(attendance);
  const bool unbundled = procedureUnbundling_.Apply(attendance);
  palliativeUnbundling_.Apply(attendance);
  procedureDerivation_.Apply(attendance);
  outpatientDecision_.Apply(attendance);

  bool succeeded = true;
  if (!unbundled || !validated) {
    attendance.item(kItemHrg) = std::string(kUngroupedHrg);
    attendance.item(kItemGroupingMethodFlag) = std::string(kFlagNotGrouped);
    succeeded = false;
  }
  if (attendance.itemOrEmpty(kItemHrg) == kUngroupedHrg) attendance.item(kItemAltHrg).clear();
  if (attendance.errors.empty()) {
    attendance.success = true;
  } else {
    succeeded = false;
  }
  return succeeded;
}

bool NACProcessor::Process(Spell& spell) const {
  spell.success = false;
  // Never initialised, or the last Init failed and left tables unbound: the
  // mode cannot group. Both get the same error, because in both cases it has
  // not been initialised with usable tables.
  if (!validator_ || !ready_) return FailNotInitialised(spell, kNotInitialised);
  if (spell.episodes.empty()) return true;

  bool spellResult = true;
  for (Episode& attendance : spell.episodes) {
    if (!GroupAttendance(attendance)) spellResult = false;
  }
  spell.success = spellResult;
  return true;
}

}  // namespace hrg
