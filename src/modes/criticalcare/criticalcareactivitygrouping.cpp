#include "modes/criticalcare/criticalcareactivitygrouping.h"

#include <string>

#include "engine/findtrigger.h"
#include "modes/criticalcare/criticalcaredays.h"
#include "records/itemnames.h"
#include "records/text.h"

namespace hrg {
namespace {

constexpr std::string_view kKindActivity = "CCAC";
constexpr std::string_view kKindRefinement = "HRG6";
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

void CriticalCareActivityGrouping::Reset() {
  ready_ = false;
  qualifiers_ = nullptr;
  hierarchy_ = nullptr;
  activityTriggers_ = nullptr;
  refinementTriggers_ = nullptr;
}

bool CriticalCareActivityGrouping::Init(const QualifierLists& qualifiers,
                                        const ReferenceData& data) {
  Reset();
  qualifiers_ = &qualifiers;
  hierarchy_ = data.findCodeList(tables_.hierarchyList);
  if (!hierarchy_) return false;
  activityTriggers_ = data.findTriggerKind(tables_.activitySetting, kKindActivity);
  if (!activityTriggers_) return false;
  if (!tables_.refinementSetting.empty()) {
    refinementTriggers_ = data.findTriggerKind(tables_.refinementSetting, kKindRefinement);
    if (!refinementTriggers_) return false;
  }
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
  return true;
}

void CriticalCareActivityGrouping::ApplyRun(Episode& episode, std::string_view code,
                                            std::string_view replacement, int64_t& run) const {
  if (episode.itemOrEmpty(kItemHrg) != kHrgLongTermVentilation ||
      episode.itemOrEmpty(kItemDomCc) != code) {
    run = 0;
    return;
  }
  ++run;
  if (run <= kRunLimitDays) return;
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
  ApplyRun(episode, kCode53, kCode58, runs.run53);
  return true;
}

}  // namespace hrg
