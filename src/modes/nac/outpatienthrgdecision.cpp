/*
 * Settles the HRG and grouping flag of an attendance by trying sources in a fixed order and
 * stopping at the first that applies. The early sources are the errors and the procedure HRG that
 * previous steps left in the episode, so Apply has to run after those steps. The later ones search
 * trigger tables bound by Init, and a built-in table takes whatever is left, so a ready object
 * stores an HRG and flag for any episode.
 */
#include "modes/nac/outpatienthrgdecision.h"

#include <optional>
#include <string>

#include "engine/findtrigger.h"
#include "modes/outpatienttexts.h"
#include "records/itemnames.h"

namespace hrg {
namespace {

constexpr std::string_view kPrefixX62 = "X62";
constexpr std::string_view kCodeX622 = "X622";
constexpr std::string_view kCodeX623 = "X623";

constexpr std::string_view kFlagGeneral = "G";
constexpr std::string_view kFlagOutpatient = "O";

struct AttendanceTypeRow {
  std::string_view firstAttendance;  // empty: any other value
  std::string_view withX622OrX623;
  std::string_view without;
};
// Searched from the top, so the row with the empty value must stay last; higher up it would also
// catch the values below it. For example, "3" with an "X622" procedure gives "WF02D", while "2"
// without one matches no named row and gives "WF01A".
constexpr AttendanceTypeRow kAttendanceTypes[] = {
    {"3", "WF02D", "WF01D"},
    {"4", "WF02C", "WF01C"},
    {"1", "WF02B", "WF01B"},
    {{}, "WF02A", "WF01A"},
};

void SetHrg(Episode& episode, std::string_view hrg, std::string_view flag) {
  episode.item(kItemHrg) = std::string(hrg);
  episode.item(kItemGroupingMethodFlag) = std::string(flag);
}

bool HasX622OrX623(const StringList& procedures) {
  for (const std::string& code : procedures) {
    if (code == kCodeX622 || code == kCodeX623) return true;
  }
  return false;
}

}  // namespace

std::string_view AttendanceTypeHrg(std::string_view firstAttendance, bool hasX622OrX623) {
  for (const AttendanceTypeRow& row : kAttendanceTypes) {
    if (row.firstAttendance.empty() || row.firstAttendance == firstAttendance) {
      return hasX622OrX623 ? row.withX622OrX623 : row.without;
    }
  }
  return {};  // not reached: the last row takes any value
}

bool OutpatientHrgDecision::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = OutpatientHrgDecision();  // nothing of an earlier Init stays bound
  procedureHierarchy_ = FindCodeList(data, kHierarchyNeed);
  procedureTriggers_ = FindTriggerKind(data, kProcedureTriggersNeed);
  defaultTriggers_ = FindTriggerKind(data, kDefaultTriggersNeed);
  ready_ = procedureHierarchy_ && procedureTriggers_ && defaultTriggers_;
  // Only the address is kept, so the qualifier lists must live as long as this object is used.
  // NACProcessor ensures this by holding both in one Bindings struct.
  if (ready_) qualifiers_ = &qualifiers;
  return ready_;
}

bool OutpatientHrgDecision::DecideByX62Code(Episode& episode) const {
  const StringList& procedures = episode.arrayItem(kItemProcedure);
  std::optional<size_t> chosen;
  int32_t bestRank = -1;  // a rank of 0 or more qualifies
  for (size_t position = 0; position < procedures.size(); ++position) {
    const std::string& code = procedures[position];
    if (code.substr(0, kPrefixX62.size()) != kPrefixX62) continue;
    const int32_t* rank = FindCode(*procedureHierarchy_, code);
    // Codes absent from the hierarchy are skipped, and a tie keeps the earlier code: ranks 2, 5, 5
    // choose the second position.
    if (!rank || *rank <= bestRank) continue;
    bestRank = *rank;
    chosen = position;
  }
  if (!chosen) return false;
  // Only the top-ranked code is looked up. If its triggers do not match, lower-ranked "X62" codes
  // are not tried and the general default is next.
  const std::string& code = procedures[*chosen];
  const TriggerGroupList* groups = FindTextPtr(*procedureTriggers_, code);
  TriggerMatch match;
  if (!groups || !FindTrigger(*qualifiers_, episode, *groups, match, kOutpatientExcludeDgvp)) {
    return false;
  }
  // Copies the entry's error code only when it begins with "UZ"; otherwise the item keeps its
  // earlier value.
  if (IsUzCode(match.entry->hrgError)) episode.item(kItemHrgError) = match.entry->hrgError;
  SetHrg(episode, match.entry->hrg, kFlagProcedure);
  return true;
}

bool OutpatientHrgDecision::DecideByDefault(Episode& episode) const {
  // The reference data are expected to hold the value "0"; without it there
  // is no general default and the attendance type decides.
  const TriggerGroupList* groups = FindTextPtr(*defaultTriggers_, kGeneralDefaultNeed.value);
  TriggerMatch match;
  if (!groups || !FindTrigger(*qualifiers_, episode, *groups, match, kOutpatientExcludeDgvp)) {
    return false;
  }
  SetHrg(episode, match.entry->hrg, kFlagGeneral);
  return true;
}

void OutpatientHrgDecision::Apply(Episode& episode) const {
  if (!ready_) return;
  // Tested first so that errors outrank an HRG already derived from the procedures.
  if (!episode.errors.empty()) {
    SetHrg(episode, kUngroupedHrg, kFlagNotGrouped);
    return;
  }
  const std::string procedureHrg = episode.item(kItemProcHrg);
  if (!procedureHrg.empty()) {
    SetHrg(episode, procedureHrg, kFlagProcedure);
    return;
  }
  if (DecideByX62Code(episode)) return;
  if (DecideByDefault(episode)) return;
  const bool withX622OrX623 = HasX622OrX623(episode.arrayItem(kItemProcedure));
  // Reached only when neither trigger search matched. An empty first-attendance value falls to the
  // last table row, giving "WF02A" or "WF01A".
  SetHrg(episode, AttendanceTypeHrg(episode.item(kItemFirstatt), withX622OrX623), kFlagOutpatient);
}

}  // namespace hrg
