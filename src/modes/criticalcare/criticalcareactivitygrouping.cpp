/*
 * Turns one day's activity codes into an HRG by ranking the codes, looking up the winner's
 * triggers and, where a refinement table is bound, looking up again by the start of the HRG just
 * found. The steps hand over through items of the episode, so the dominant code must be written
 * before the trigger lookup reads it. The run rules work on counters owned by the caller, which
 * has to pass the days of one spell in order and start each spell with fresh counters.
 */
#include "modes/criticalcare/criticalcareactivitygrouping.h"

#include <string>

#include "engine/findtrigger.h"
#include "modes/criticalcare/criticalcaredays.h"
#include "records/itemnames.h"
#include "records/text.h"

namespace hrg {
namespace {

// The refinement triggers are keyed by the start of the HRG: "XB06Z" is looked up as "XB06".
constexpr size_t kRefinementKeyLength = 4;

constexpr std::string_view kHrgLongTermVentilation = "XB06Z";
constexpr std::string_view kCode52 = "52";
constexpr std::string_view kCode53 = "53";
constexpr std::string_view kCode57 = "57";
constexpr std::string_view kCode58 = "58";
// A run is regrouped from the day on which it exceeds this many days.
constexpr int64_t kRunLimitDays = 90;

// Critical care rules look at the codes without the dominant one.
constexpr bool kExcludeDgvp = true;

}  // namespace

bool CriticalCareActivityGrouping::Init(const QualifierLists& qualifiers,
                                        const ReferenceData& data) {
  hierarchy_ = FindCodeList(data, tables_.hierarchyNeed());
  activityTriggers_ = FindTriggerKind(data, tables_.activityNeed());
  if (!hierarchy_ || !activityTriggers_) return false;
  // Without a refinement setting the pointer stays null, which DeriveActivityHrg takes as "one
  // stage only".
  if (!tables_.refinementSetting.empty()) {
    refinementTriggers_ = FindTriggerKind(data, tables_.refinementNeed());
    if (!refinementTriggers_) return false;
  }
  qualifiers_ = &qualifiers;
  // Set last: a failed Init may leave some table pointers filled, so this flag alone tells whether
  // they may be used.
  ready_ = true;
  return true;
}

std::optional<size_t> CriticalCareActivityGrouping::FindDominantActivity(Episode& episode) const {
  if (!ready_) return std::nullopt;
  const StringList& codes = episode.arrayItem(kItemCcac);
  std::optional<size_t> dominant;
  int32_t bestRank = tables_.rankFloor;
  for (size_t position = 0; position < codes.size(); ++position) {
    const int32_t* rank = FindCode(*hierarchy_, codes[position]);
    // Codes absent from the hierarchy are skipped. Ranks 3, 5, 5 at positions 0 to 2 give position
    // 1, since an equal rank does not replace the best so far.
    if (!rank || *rank <= bestRank) continue;
    bestRank = *rank;
    dominant = position;
  }
  if (dominant) episode.item(kItemDomCc) = codes[*dominant];
  return dominant;
}

const TriggerEntry* CriticalCareActivityGrouping::DeriveActivityHrg(Episode& episode,
                                                                    size_t position) const {
  if (!ready_) return nullptr;
  const std::string dominantCode = episode.item(kItemDomCc);
  const TriggerGroupList* groups = FindTextPtr(*activityTriggers_, dominantCode);
  episode.item(kItemGateTriggerPos) = ToDecimal(static_cast<int64_t>(position));
  episode.item(kItemGateTriggerField) = std::string(kItemCcac);
  TriggerMatch match;
  if (!groups || !FindTrigger(*qualifiers_, episode, *groups, match, kExcludeDgvp)) {
    return nullptr;
  }
  episode.item(kItemHrg) = match.entry->hrg;
  // The first-stage HRG is already stored, so it stands when there is no refinement or none
  // matches.
  if (!refinementTriggers_) return match.entry;

  const std::string refinementKey = match.entry->hrg.substr(0, kRefinementKeyLength);
  const TriggerGroupList* refinements = FindTextPtr(*refinementTriggers_, refinementKey);
  TriggerMatch refined;
  if (refinements && FindTrigger(*qualifiers_, episode, *refinements, refined, kExcludeDgvp)) {
    episode.item(kItemHrg) = refined.entry->hrg;
  }
  return match.entry;
}

bool CriticalCareActivityGrouping::GroupDay(Episode& episode) const {
  std::optional<size_t> position = FindDominantActivity(episode);
  if (!position) return false;
  const TriggerEntry* entry = DeriveActivityHrg(episode, *position);
  if (entry && IsUzCode(entry->hrgError)) episode.item(kItemHrgError) = entry->hrgError;
  // True even when the code matched no trigger; such a day still reaches the run rules, where an
  // HRG other than "XB06Z" ends both runs.
  return true;
}

void CriticalCareActivityGrouping::ApplyRun(Episode& episode, std::string_view code,
                                            std::string_view replacement, int64_t& run) const {
  if (episode.itemOrEmpty(kItemHrg) != kHrgLongTermVentilation ||
      episode.itemOrEmpty(kItemDomCc) != code) {
    run = 0;
    return;
  }
  // The count goes on past the limit: day 91 is regrouped, and day 92, which again arrives with
  // the old code, is counted as 92 and regrouped too.
  ++run;
  if (run <= kRunLimitDays) return;
  // Every occurrence is replaced, since one left behind could be chosen as dominant again.
  for (std::string& activity : episode.arrayItem(kItemCcac)) {
    if (activity == code) activity = std::string(replacement);
  }
  GroupDay(episode);
}

bool CriticalCareActivityGrouping::Apply(Episode& episode, ActivityRuns& runs) const {
  if (!ready_) return false;
  // A day without a ranked code is not grouped and does not touch the runs:
  // they count grouped days, not calendar days.
  if (!GroupDay(episode)) return true;
  ApplyRun(episode, kCode52, kCode57, runs.run52);
  // Sees the day as the first rule left it, so a day regrouped there is judged here by its new HRG
  // and dominant code.
  ApplyRun(episode, kCode53, kCode58, runs.run53);
  return true;
}

CriticalCareDayBindings::CriticalCareDayBindings(const ReferenceData& data,
                                                 const ActivityGroupingTables& tables,
                                                 std::span<const ValidationRuleSpec> rules)
    : rules(rules), validator(&data.validationLists), activityGrouping(tables) {}

bool CriticalCareDayBindings::Bind(const ReferenceData& data) {
  validator.addRules(rules);
  // The lists are built before the grouping stores their address. That address holds because the
  // grouping member cannot be copied, which pins the whole struct in place.
  return BuildQualifierLists(qualifiers, data) && activityGrouping.Init(qualifiers, data);
}

}  // namespace hrg
