/*
 * Turns an attendance's procedure codes into entries of its unbundled HRG list. Apply walks the
 * codes by position and records each position in the gate trigger items, then UnbundleCode
 * searches the categories bound by Init. A match appends one entry and blanks codes in the very
 * list Apply is walking.
 */
#include "modes/nac/procedureunbundling.h"

#include <string>

#include "engine/findtrigger.h"
#include "engine/procedurecodingerror.h"
#include "modes/outpatienttexts.h"
#include "records/errorcatalogue.h"
#include "records/itemnames.h"
#include "records/text.h"

namespace hrg {
namespace {

// Adds an error only when the entry's error code maps to a message; on kMsgEmpty the episode gets
// none, though the caller still appends the ungrouped HRG.
void ReportUnbundlingError(Episode& episode, const TriggerEntry& entry, std::string_view code,
                           size_t position) {
  const int messageId = ProcedureCodingError(entry.hrgError);
  if (messageId == kMsgEmpty) return;
  episode.addError(ErrorEntry::AtPosition(kItemProcedure, code, static_cast<long long>(position),
                                          messageId, kSectionEpisode));
}

}  // namespace

bool ProcedureUnbundling::Init(const QualifierLists& qualifiers,
                               const CodeDeleteLogic& codeDeleteLogic, const ReferenceData& data) {
  *this = ProcedureUnbundling();  // nothing of an earlier Init stays bound
  for (const Requirement& need : kRequirements) {
    const TriggerValueMap* values = FindTriggerKind(data, need);
    if (!values) {
      // Drops the categories bound before the missing one; ready_ is still false from the reset
      // above.
      categories_.clear();
      return false;
    }
    categories_.push_back(Category{need.name, values});
  }
  qualifiers_ = &qualifiers;
  codeDeleteLogic_ = &codeDeleteLogic;
  ready_ = true;
  return true;
}

bool ProcedureUnbundling::UnbundleCode(Episode& episode, StringList& procedures,
                                       size_t position) const {
  // Copied: the deletion below blanks the element.
  const std::string code = procedures[position];
  for (const Category& category : categories_) {
    // A code the category does not list, or whose triggers do not match, falls through to the next
    // category.
    const TriggerGroupList* groups = FindTextPtr(*category.values, code);
    TriggerMatch match;
    if (!groups || !FindTrigger(*qualifiers_, episode, *groups, match, kOutpatientExcludeDgvp)) {
      continue;
    }
    const TriggerEntry& entry = *match.entry;
    const bool grouped = entry.hrg != kUngroupedHrg;
    if (!grouped) {
      ReportUnbundlingError(episode, entry, code, position);
      episode.arrayItem(kItemUnbundledHrg).push_back(entry.hrg);
    } else if (category.name == kSettingRehabilitation) {
      // The day count joins the HRG as text: HRG "X" with "5" days is appended as "X*5".
      AppendCountedHrg(episode, entry.hrg, UnbundledDayCount(episode, kItemRehabilitationdays));
    } else {
      episode.arrayItem(kItemUnbundledHrg).push_back(entry.hrg);
    }
    if (code.find('+') != std::string::npos) episode.arrayItem(kItemProcedureOld).push_back(code);
    codeDeleteLogic_->DeleteTriggerCodes(static_cast<int>(position), match, procedures);
    // The first match ends the search even when it is ungrouped; later categories are not tried.
    return grouped;
  }
  // A code that no category matches stays in place and does not count as a failure.
  return true;
}

bool ProcedureUnbundling::Apply(Episode& episode) const {
  if (!ready_) return false;
  episode.item(kItemGateTriggerField) = std::string(kItemProcedure);
  StringList& procedures = episode.arrayItem(kItemProcedure);
  bool result = true;
  for (size_t position = 0; position < procedures.size(); ++position) {
    // Also passes over codes blanked by a match at an earlier position.
    if (procedures[position].empty()) continue;
    episode.item(kItemGateTriggerPos) = ToDecimal(static_cast<int64_t>(position));
    // A failure is remembered but does not stop the loop, so the remaining codes are still
    // unbundled.
    if (!UnbundleCode(episode, procedures, position)) result = false;
  }
  return result;
}

}  // namespace hrg
