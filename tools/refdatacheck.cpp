/*
 * Turns a mode's name into the ordered list of reference-data entries its Init looks up, and finds
 * which of them the loaded tables lack. Small builders make single entries, one function per mode
 * strings them together, and ModeRequirements picks that function by name. MissingRequirements and
 * MissingOptional each build the list afresh, test its entries with IsPresent and keep the absent
 * ones that are fatal or not fatal. No state is shared between calls; what has to be kept is the
 * order of the entries, because callers take the first missing fatal one as the one that stops
 * Init.
 */
#include "refdatacheck.h"

#include <initializer_list>

#include "refdata/loaders.h"
#include "refdata/referencedata.h"

namespace hrg::cli {
namespace {

using Kind = Requirement::Kind;

// The entry starts out fatal through the default in Requirement; Validation and Expected relax it
// afterwards. Kinds that need no trigger kind or value leave those texts empty, and IsPresent and
// Describe don't read them for such kinds.
Requirement Make(Kind kind, std::string setting, std::string triggerKind = "",
                 std::string value = "") {
  Requirement requirement;
  requirement.kind = kind;
  requirement.setting = std::move(setting);
  requirement.triggerKind = std::move(triggerKind);
  requirement.value = std::move(value);
  return requirement;
}

Requirement CodeList(std::string name) { return Make(Kind::CodeList, std::move(name)); }

// The lookup goes by `name`, while `item` appears only in the consequence: "ICD" with "Diagnosis"
// looks for the list ICD and says that the validation rule of "Diagnosis" is left out.
Requirement Validation(std::string name, const std::string& item) {
  Requirement requirement = Make(Kind::ValidationList, std::move(name));
  requirement.fatal = false;
  requirement.consequence = "the validation rule of \"" + item + "\" is left out";
  return requirement;
}

Requirement SettingKind(std::string setting, std::string kind) {
  return Make(Kind::TriggerKind, std::move(setting), std::move(kind));
}

Requirement SettingKindValue(std::string setting, std::string kind, std::string value) {
  return Make(Kind::TriggerValue, std::move(setting), std::move(kind), std::move(value));
}

// Wraps the result of another builder and makes it non-fatal. A caller may still set
// whenSettingExists on what it returns, which makes the entry count as fatal again once its
// setting is there.
Requirement Expected(Requirement requirement, std::string consequence) {
  requirement.fatal = false;
  requirement.consequence = std::move(consequence);
  return requirement;
}

// Each mode needs these two lists, but at its own point of the order: EM after its first trigger
// lookup, the others straight after their validation lists.
void AddQualifierLists(std::vector<Requirement>& out) {
  out.push_back(CodeList("Approach"));
  out.push_back(CodeList("Site"));
}

void AddSettingKinds(std::vector<Requirement>& out, std::initializer_list<const char*> settings,
                     const char* kind) {
  for (const char* setting : settings) out.push_back(SettingKind(setting, kind));
}

std::vector<Requirement> AdmittedCare() {
  std::vector<Requirement> out;
  // The element type is deduced from the first pair alone, so that one must spell out std::pair;
  // the bare braces after it give nothing to deduce from.
  for (auto [list, item] : {std::pair{"Age", "Age"},
                            {"SEX", "SEX"},
                            {"ADMISORC", "ADMISORC"},
                            {"ADMIMETH", "ADMIMETH"},
                            {"DISDEST", "DISDEST"},
                            {"DISMETH", "DISMETH"},
                            {"MAINSPEF", "MAINSPEF"},
                            {"TRETSPEF", "TRETSPEF"},
                            {"NEOCARE", "NEOCARE"},
                            {"ICD", "Diagnosis"},
                            {"OPCS", "Procedure"},
                            {"EpiDur", "EpiDur"},
                            {"CLASSPAT", "CLASSPAT"},
                            {"EPIORDER", "Id"}}) {
    out.push_back(Validation(list, item));
  }
  AddQualifierLists(out);
  AddSettingKinds(out, {"Uassess", "UChem1", "UChem2", "UDrugs", "URad"}, "OPCS");
  Requirement specialty =
      Expected(SettingKind("UNPCC", "TRETSPEF"), "no specialty-driven unbundled HRG is derived");
  // This gives two outcomes when the kind is absent: with UNPCC in the table under other kinds
  // only, MissingRequirements reports it; with no UNPCC at all, MissingOptional does.
  specialty.whenSettingExists = true;
  out.push_back(std::move(specialty));
  AddSettingKinds(out, {"URadiot1", "URadiot2", "Urehab", "URenal"}, "OPCS");
  out.push_back(SettingKind("USPC1", "TRETSPEF"));
  out.push_back(SettingKind("USPC3", "SPC"));
  // The kind SPC above is fatal, but its value SPC3 is not: a table with the kind and without the
  // value passes MissingRequirements and shows up only in MissingOptional.
  out.push_back(Expected(SettingKindValue("USPC3", "SPC", "SPC3"),
                         "palliative care days on other specialties yield nothing"));
  out.push_back(SettingKindValue("Core7", "Default", "0"));
  out.push_back(SettingKind("Core3", "HRG6"));
  out.push_back(SettingKind("Core4", "ICD"));
  out.push_back(SettingKind("Core4", "OPCS"));
  out.push_back(CodeList("MTPH"));
  out.push_back(SettingKind("Core1", "OPCS"));
  out.push_back(CodeList("ProcHier"));
  out.push_back(SettingKindValue("Core5", "Default", "0"));
  // Core1 is looked up under OPCS above and under ICD here. Grouping the two would change which
  // gap is reported first: with both ProcHier and this entry missing, ProcHier has to come out
  // ahead.
  out.push_back(SettingKind("Core1", "ICD"));
  out.push_back(SettingKind("PBC1", "ICD"));
  out.push_back(CodeList("DiagHier"));
  out.push_back(CodeList("PNCO"));
  out.push_back(SettingKind("ABP1", "HRG7"));
  return out;
}

std::vector<Requirement> EmergencyMedicine() {
  std::vector<Requirement> out;
  out.push_back(SettingKind("EM", "Combination"));
  AddQualifierLists(out);
  out.push_back(SettingKind("EM", "AEPatGroup"));
  for (const char* list : {"Invest", "Treat", "Age", "AEPatGroup"}) {
    out.push_back(Validation(list, list));
  }
  return out;
}

std::vector<Requirement> AdultCriticalCare() {
  std::vector<Requirement> out;
  out.push_back(Validation("ACC_CCUF", "ACC_CCUF"));
  // One list serves several items, so the text gives their span; the lookup itself uses only
  // ACCDays.
  out.push_back(Validation("ACCDays", "BCSD ... CCL3D"));
  AddQualifierLists(out);
  out.push_back(SettingKind("ACC1", "ACC_CCUF"));
  return out;
}

std::vector<Requirement> PaediatricCriticalCare() {
  std::vector<Requirement> out;
  for (auto [list, item] : {std::pair{"PCC_CCUF", "PCC_CCUF"},
                            {"CCAC", "CCAC"},
                            {"DISMETH", "DISMETH"},
                            {"ICD", "Diagnosis"},
                            {"OPCS", "Procedure"}}) {
    out.push_back(Validation(list, item));
  }
  AddQualifierLists(out);
  out.push_back(CodeList("PCCHier"));
  out.push_back(SettingKind("PCC1", "CCAC"));
  out.push_back(SettingKind("PCC2", "HRG6"));
  return out;
}

std::vector<Requirement> NeonatalCriticalCare() {
  std::vector<Requirement> out;
  for (auto [list, item] : {std::pair{"DISMETH", "DISMETH"},
                            {"Age_days", "Age_days"},
                            {"CCAC", "CCAC"},
                            {"NCC_CCUF", "NCC_CCUF"},
                            {"PerWtBand", "PerWt"},
                            {"GestLen", "GestLen"}}) {
    out.push_back(Validation(list, item));
  }
  AddQualifierLists(out);
  out.push_back(CodeList("NCCHier"));
  out.push_back(SettingKind("NCC1", "CCAC"));
  return out;
}

std::vector<Requirement> NonAdmitted() {
  std::vector<Requirement> out;
  for (auto [list, item] : {std::pair{"Age", "Age"},
                            {"SEX", "SEX"},
                            {"MAINSPEF", "MAINSPEF"},
                            {"TRETSPEF", "TRETSPEF"},
                            {"FIRSTATT", "FIRSTATT"},
                            {"OPCS", "Procedure"}}) {
    out.push_back(Validation(list, item));
  }
  AddQualifierLists(out);
  // These run without a break here, whereas admitted care looks up UNPCC between URad and
  // URadiot1, so the two sequences can't be shared as they stand.
  AddSettingKinds(
      out,
      {"Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1", "URadiot2", "Urehab", "URenal"},
      "OPCS");
  out.push_back(SettingKind("USPC2", "TRETSPEF"));
  out.push_back(SettingKind("Core1", "OPCS"));
  out.push_back(CodeList("ProcHier"));
  out.push_back(SettingKind("Core5", "Default"));
  // Unlike in admitted care, where a missing value "0" of Core5 is fatal, only the kind is
  // required here and the value is merely expected.
  out.push_back(Expected(SettingKindValue("Core5", "Default", "0"),
                         "the general default rules are never searched"));
  out.push_back(SettingKind("Core6", "MAINSPEF"));
  return out;
}

std::vector<Requirement> Renal() {
  std::vector<Requirement> out;
  for (auto [list, item] : {std::pair{"Age", "Age"},
                            {"RenalMod", "RenalMod"},
                            {"RenalSite", "RenalSite"},
                            {"RenalAccess", "RenalAccess"},
                            {"RenalBBV", "HBV, HCV, HIV"}}) {
    out.push_back(Validation(list, item));
  }
  AddQualifierLists(out);
  out.push_back(SettingKind("Renal", "RenalMod"));
  return out;
}

}  // namespace

// Present means that the lookup returns something other than null; what the entry holds is not
// examined.
bool Requirement::IsPresent(const ReferenceData& data) const {
  switch (kind) {
    case Kind::CodeList:
      return data.findCodeList(setting) != nullptr;
    case Kind::ValidationList:
      return data.findValidationList(setting) != nullptr;
    case Kind::TriggerSetting:
      return data.findTriggerSetting(setting) != nullptr;
    case Kind::TriggerKind:
      return data.findTriggerKind(setting, triggerKind) != nullptr;
    case Kind::TriggerValue:
      return data.findTriggerValue(setting, triggerKind, value) != nullptr;
  }
  // Reached only by a kind outside the enumerators, which counts as absent. As the switch has no
  // default, a compiler that checks enum switches can point out a new Kind without a case.
  return false;
}

std::string Requirement::Describe() const {
  const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
  switch (kind) {
    case Kind::CodeList:
      return "code list " + quoted(setting) + " (" + kCodeListsFile + ")";
    case Kind::ValidationList:
      return "validation list " + quoted(setting) + " (" + kValidationListsFile + ")";
    case Kind::TriggerSetting:
      return "trigger setting " + quoted(setting) + " (" + kTriggersFile + ")";
    case Kind::TriggerKind:
      return "trigger setting " + quoted(setting) + " kind " + quoted(triggerKind) + " (" +
             kTriggersFile + ")";
    case Kind::TriggerValue:
      return "trigger setting " + quoted(setting) + " kind " + quoted(triggerKind) + " value " +
             quoted(value) + " (" + kTriggersFile + ")";
  }
  return {};
}

// Names must match exactly, including case. An unknown name gives an empty list, so both functions
// below then report nothing, which doesn't show that the mode exists.
std::vector<Requirement> ModeRequirements(std::string_view mode) {
  if (mode == "APC") return AdmittedCare();
  if (mode == "EM") return EmergencyMedicine();
  if (mode == "ACC") return AdultCriticalCare();
  if (mode == "PCC") return PaediatricCriticalCare();
  if (mode == "NCC") return NeonatalCriticalCare();
  if (mode == "NAC") return NonAdmitted();
  if (mode == "NRD") return Renal();
  return {};
}

std::vector<Requirement> MissingRequirements(std::string_view mode, const ReferenceData& data) {
  std::vector<Requirement> missing;
  for (Requirement& requirement : ModeRequirements(mode)) {
    if (requirement.IsPresent(data)) continue;
    const bool fatal = requirement.fatal || (requirement.whenSettingExists &&
                                             data.findTriggerSetting(requirement.setting));
    // Moving is allowed because the loop holds the only copy of the list, built for this call and
    // dropped after it.
    if (fatal) missing.push_back(std::move(requirement));
  }
  return missing;
}

std::vector<Requirement> MissingOptional(std::string_view mode, const ReferenceData& data) {
  std::vector<Requirement> missing;
  for (Requirement& requirement : ModeRequirements(mode)) {
    if (requirement.fatal || requirement.IsPresent(data)) continue;
    // Skips what MissingRequirements reports under the same condition, so an absent entry lands in
    // exactly one of the two results.
    if (requirement.whenSettingExists && data.findTriggerSetting(requirement.setting)) continue;
    missing.push_back(std::move(requirement));
  }
  return missing;
}

// All four tables must be this small: sizes 1, 0, 2 and 2 give true, but a single table with 3
// entries gives false.
bool TablesLookEmpty(const ReferenceData& data) {
  constexpr size_t kFew = 2;
  return data.validationLists.size() <= kFew && data.codeLists.size() <= kFew &&
         data.rules.size() <= kFew && data.triggers.size() <= kFew;
}

}  // namespace hrg::cli
