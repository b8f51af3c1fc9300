#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/codelists.h"
#include "refdata/triggers.h"

namespace hrg {

class ReferenceData;

// One entry of the reference data that a mode's Init looks up. Each mode
// declares its requirements once, as a constant table of these; its Init
// checks the table before binding anything, and `hrg check` prints the same
// table, so the two cannot disagree. The texts are constants of the code and
// outlive every Requirement.
struct Requirement {
  enum class Table : uint8_t { CodeList, ValidationList, TriggerKind, TriggerValue };
  // What a missing entry costs the mode.
  enum class Need : uint8_t {
    Fatal,             // Init fails
    FatalWithSetting,  // Init fails when the trigger setting exists; without it, as Warning
    Warning,           // Init succeeds; the mode loses what consequence() says
  };

  Table table = Table::CodeList;
  std::string_view name = {};   // the list, or the trigger setting
  std::string_view kind = {};   // the trigger kind
  std::string_view value = {};  // the trigger value
  Need need = Need::Fatal;
  // What a missing entry costs when Init does without it (for a validation
  // list: the item whose rule is left out).
  std::string_view loss = {};

  friend constexpr bool operator==(const Requirement&, const Requirement&) = default;
};

constexpr Requirement NeedCodeList(std::string_view list) {
  return {.table = Requirement::Table::CodeList, .name = list};
}
constexpr Requirement NeedTriggerKind(std::string_view setting, std::string_view kind) {
  return {.table = Requirement::Table::TriggerKind, .name = setting, .kind = kind};
}
constexpr Requirement NeedTriggerValue(std::string_view setting, std::string_view kind,
                                       std::string_view value) {
  return {.table = Requirement::Table::TriggerValue, .name = setting, .kind = kind, .value = value};
}
// The list of one validation rule: without it the rule of `item` is left out.
constexpr Requirement NeedValidationList(std::string_view list, std::string_view item) {
  return {.table = Requirement::Table::ValidationList,
          .name = list,
          .need = Requirement::Need::Warning,
          .loss = item};
}
// `requirement` as one that Init does without, losing `consequence`.
constexpr Requirement AsWarning(Requirement requirement, std::string_view consequence) {
  requirement.need = Requirement::Need::Warning;
  requirement.loss = consequence;
  return requirement;
}
// `requirement` as one needed only when its trigger setting exists at all;
// without the setting Init does without it, losing `consequence`.
constexpr Requirement WhenSettingExists(Requirement requirement, std::string_view consequence) {
  requirement.need = Requirement::Need::FatalWithSetting;
  requirement.loss = consequence;
  return requirement;
}

// Whether the entry is in `data`.
bool IsPresent(const Requirement& requirement, const ReferenceData& data);
// Whether `data` lacks the entry and Init cannot do without it there.
bool StopsInit(const Requirement& requirement, const ReferenceData& data);
// Whether `data` lacks the entry and Init does without it there (a warning).
bool MissingButOptional(const Requirement& requirement, const ReferenceData& data);

// The table file that holds the entry, e.g. "Lists.csv.enc".
std::string_view FileOf(const Requirement& requirement);
// E.g. "code list ProcHier", "trigger kind Core1/ICD", "trigger value Core5/Default/0".
std::string Describe(const Requirement& requirement);
// E.g. "trigger kind Core1/ICD missing from TriggerAndRulesToHrg.csv.enc".
std::string DescribeMissing(const Requirement& requirement);
// What a missing Warning costs, e.g. "the validation rule of "SEX" is left out".
std::string Consequence(const Requirement& requirement);

// The first requirement of `requirements` that stops Init with `data`; null
// when none does.
const Requirement* FirstStoppingInit(std::span<const Requirement> requirements,
                                     const ReferenceData& data);

// The lookups of the binding code, by requirement; null when absent.
const CodeList* FindCodeList(const ReferenceData& data, const Requirement& requirement);
const TriggerValueMap* FindTriggerKind(const ReferenceData& data, const Requirement& requirement);
const TriggerGroupList* FindTriggerValue(const ReferenceData& data, const Requirement& requirement);

// The requirements of several parts, in order: a mode's declaration built
// from its components' (DistinctRequirements then drops the repeats).
template <size_t... Sizes>
constexpr std::array<Requirement, (Sizes + ...)> JoinRequirements(
    const std::array<Requirement, Sizes>&... parts) {
  std::array<Requirement, (Sizes + ...)> all{};
  auto out = all.begin();
  ((out = std::copy(parts.begin(), parts.end(), out)), ...);
  return all;
}

// `Count` requirements of `all` from `Offset` on.
template <size_t Offset, size_t Count, size_t Size>
constexpr std::array<Requirement, Count> SliceRequirements(
    const std::array<Requirement, Size>& all) {
  static_assert(Offset + Count <= Size);
  std::array<Requirement, Count> slice{};
  std::copy(all.begin() + Offset, all.begin() + Offset + Count, slice.begin());
  return slice;
}

template <size_t Size>
constexpr size_t CountDistinct(const std::array<Requirement, Size>& all) {
  size_t count = 0;
  for (size_t i = 0; i < Size; ++i) {
    if (std::find(all.begin(), all.begin() + i, all[i]) == all.begin() + i) ++count;
  }
  return count;
}

// `all` with every entry after its first appearance dropped; `Distinct` is
// CountDistinct(all).
template <size_t Distinct, size_t Size>
constexpr std::array<Requirement, Distinct> DistinctRequirements(
    const std::array<Requirement, Size>& all) {
  std::array<Requirement, Distinct> distinct{};
  size_t count = 0;
  for (size_t i = 0; i < Size; ++i) {
    if (std::find(all.begin(), all.begin() + i, all[i]) == all.begin() + i) {
      distinct[count++] = all[i];
    }
  }
  return distinct;
}

// The code lists of BuildQualifierLists, "Approach" then "Site".
inline constexpr Requirement kApproachListNeed = NeedCodeList("Approach");
inline constexpr Requirement kSiteListNeed = NeedCodeList("Site");
inline constexpr std::array kQualifierListNeeds = {kApproachListNeed, kSiteListNeed};

}  // namespace hrg
