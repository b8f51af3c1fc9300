#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "records/datarecord.h"
#include "records/episodevalidator.h"
#include "refdata/codelists.h"
#include "refdata/referencedata.h"
#include "refdata/requirement.h"
#include "refdata/triggers.h"

namespace hrg {

// Which tables a critical care mode groups a day's activity codes ("CCAC")
// with. The names are constants of the mode and outlive the object.
struct ActivityGroupingTables {
  static constexpr std::string_view kActivityKind = "CCAC";
  static constexpr std::string_view kRefinementKind = "HRG6";

  std::string_view hierarchyList;      // activity code to rank, e.g. "PCCHier"
  std::string_view activitySetting;    // setting whose kind "CCAC" gives the first HRG
  std::string_view refinementSetting;  // setting whose kind "HRG6" refines it; empty: none
  int32_t rankFloor;                   // a dominant code's rank must exceed this

  constexpr Requirement hierarchyNeed() const { return NeedCodeList(hierarchyList); }
  constexpr Requirement activityNeed() const {
    return NeedTriggerKind(activitySetting, kActivityKind);
  }
  constexpr Requirement refinementNeed() const {
    return NeedTriggerKind(refinementSetting, kRefinementKind);
  }
  // How many entries the grouping's Init binds: 3 with a refinement setting, else 2.
  constexpr size_t needCount() const { return refinementSetting.empty() ? 2 : 3; }
};

// What the grouping's Init binds for `tables`, in order; `Count` is
// tables.needCount().
template <size_t Count>
constexpr std::array<Requirement, Count> ActivityGroupingNeeds(
    const ActivityGroupingTables& tables) {
  std::array<Requirement, Count> needs{tables.hierarchyNeed(), tables.activityNeed()};
  if constexpr (Count == 3) needs[2] = tables.refinementNeed();
  return needs;
}

// Lengths of the current runs of days grouped "XB06Z" on dominant code "52"
// and on "53". Spell-scoped: each Process keeps its own on the stack.
struct ActivityRuns {
  int64_t run52 = 0;
  int64_t run53 = 0;
};

// Groups one critical care day by its dominant activity code: the code of
// "CCAC" ranked highest in the hierarchy list chooses an HRG through the
// activity setting, and (where the mode has one) the first four characters of
// that HRG choose a refined HRG through the refinement setting.
//
// Init binds the tables; the pointers are valid until the next
// ReferenceData::Load. Until Init has succeeded every operation that needs a
// table does nothing and reports failure. The object keeps no per-request
// state, so const operations may run on many threads at once.
class CriticalCareActivityGrouping {
 public:
  explicit CriticalCareActivityGrouping(const ActivityGroupingTables& tables) : tables_(tables) {}
  // Holds pointers into the reference data and belongs to one mode.
  CriticalCareActivityGrouping(const CriticalCareActivityGrouping&) = delete;
  CriticalCareActivityGrouping& operator=(const CriticalCareActivityGrouping&) = delete;

  // Binds the hierarchy list and the value maps, on a new object (a mode
  // builds its components afresh at every Init); false, and not ready, when
  // any of them is missing.
  bool Init(const QualifierLists& qualifiers, const ReferenceData& data);
  bool ready() const { return ready_; }

  // The paediatric day: dominant code, HRG, and the "XB06Z" runs of "52" and
  // "53", whose codes become "57" and "58" from the 91st day of a run on.
  // False when not ready.
  bool Apply(Episode& episode, ActivityRuns& runs) const;

  // The position in "CCAC" of the dominant code (highest rank above the
  // floor, the earlier code on ties), which is also written to "DomCC";
  // nothing when no code qualifies.
  std::optional<size_t> FindDominantActivity(Episode& episode) const;

  // Sets the gate items to the dominant code at `position` and derives "HRG"
  // (both stages). Returns the first stage's matching entry, or null when the
  // first stage matched nothing ("HRG" then stays as it was).
  const TriggerEntry* DeriveActivityHrg(Episode& episode, size_t position) const;

 private:
  // Dominant code and HRG; true when a dominant code was found.
  bool GroupDay(Episode& episode) const;
  // One run rule: counts the day when it is grouped "XB06Z" on `code`, and
  // past 90 such days replaces `code` by `replacement` and groups again.
  void ApplyRun(Episode& episode, std::string_view code, std::string_view replacement,
                int64_t& run) const;

  ActivityGroupingTables tables_;
  bool ready_ = false;
  const QualifierLists* qualifiers_ = nullptr;
  const CodeList* hierarchy_ = nullptr;
  const TriggerValueMap* activityTriggers_ = nullptr;
  const TriggerValueMap* refinementTriggers_ = nullptr;
};

// What a critical care day mode (PCC, NCC) binds: the validator with the
// mode's rules, the qualifier lists, and the activity grouping over the
// mode's tables, which points at those lists. Built afresh by every Init.
struct CriticalCareDayBindings {
  CriticalCareDayBindings(const ReferenceData& data, const ActivityGroupingTables& tables,
                          std::span<const ValidationRuleSpec> rules);
  // Adds the rules and binds the lists and the grouping; false when one is
  // missing.
  bool Bind(const ReferenceData& data);

  std::span<const ValidationRuleSpec> rules;  // the mode's constant table
  EpisodeValidator validator;
  QualifierLists qualifiers;
  CriticalCareActivityGrouping activityGrouping;
};

}  // namespace hrg
