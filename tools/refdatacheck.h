#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hrg {
class ReferenceData;
}

namespace hrg::cli {

// One entry of the reference data that a mode's Init looks up.
struct Requirement {
  enum class Kind { CodeList, ValidationList, TriggerSetting, TriggerKind, TriggerValue };
  Kind kind;
  std::string setting;  // trigger setting, or the list name for the two list kinds
  std::string triggerKind;
  std::string value;
  // False: Init still succeeds without it, but the mode loses a check or a
  // result (a validation rule that is left out, a trigger value never found).
  bool fatal = true;
  std::string consequence;  // for a non-fatal requirement: what is lost
  // Fatal only when the setting exists (a category that is off when its
  // setting is absent altogether).
  bool whenSettingExists = false;

  bool IsPresent(const ReferenceData& data) const;
  // For example: trigger setting "EM" kind "AEPatGroup" (TriggerAndRulesToHrg.csv.enc)
  std::string Describe() const;
};

// What the mode named `mode` looks up at Init, in the order it looks.
std::vector<Requirement> ModeRequirements(std::string_view mode);

// The fatal requirements of `mode` that `data` lacks, in Init order; the
// first is the one that stops Init.
std::vector<Requirement> MissingRequirements(std::string_view mode, const ReferenceData& data);

// The non-fatal requirements of `mode` that `data` lacks.
std::vector<Requirement> MissingOptional(std::string_view mode, const ReferenceData& data);

// True when no table holds more than a handful of entries: the sign of a
// wrong table key.
bool TablesLookEmpty(const ReferenceData& data);

}  // namespace hrg::cli
