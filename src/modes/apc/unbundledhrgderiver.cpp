/*
 * Turns procedure codes and the treatment specialty into unbundled HRGs. Init binds the category
 * tables and pools the procedure codes they know; Apply then walks the procedures once, using that
 * pool to skip codes no category holds. Each position is tried against the first group, then the
 * second, and a match appends an HRG and blanks the codes it used, which changes what later
 * searches see. The specialty is searched once per record, between the two groups at the first
 * non-empty procedure.
 */
#include "modes/apc/unbundledhrgderiver.h"

#include <cstdint>

#include "engine/findtrigger.h"
#include "engine/procedurecodingerror.h"
#include "modes/apc/apctexts.h"
#include "records/itemnames.h"
#include "records/text.h"

namespace hrg {
namespace {

// Fills the group slot by slot from the needs of the same index and stops at the first missing
// table. A failed call leaves the group partly filled, which is why Init resets the whole object
// on failure.
template <typename Group, typename Needs>
bool BindGroup(Group& group, const Needs& needs, const ReferenceData& data) {
  static_assert(std::tuple_size_v<Group> == std::tuple_size_v<Needs>);
  for (size_t i = 0; i < group.size(); ++i) {
    group[i].name = needs[i].name;
    group[i].triggers = FindTriggerKind(data, needs[i]);
    if (!group[i].triggers) return false;
  }
  return true;
}

}  // namespace

bool UnbundledHrgDeriver::Init(const CodeDeleteLogic& codeDeleteLogic,
                               const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = UnbundledHrgDeriver();  // nothing of an earlier Init stays bound
  bool bound = BindGroup(firstGroup_, kFirstGroupNeeds, data);
  // An absent setting leaves specialty_.triggers null and binding goes on; a setting that exists
  // but lacks the needed kind fails Init.
  if (bound && data.findTriggerSetting(kSpecialtyNeed.name)) {
    // Without the setting the specialty category simply stays unbound.
    specialty_.name = kSpecialtyNeed.name;
    specialty_.triggers = FindTriggerKind(data, kSpecialtyNeed);
    bound = specialty_.triggers != nullptr;
  }
  bound = bound && BindGroup(secondGroup_, kSecondGroupNeeds, data);
  if (!bound) {
    *this = UnbundledHrgDeriver();
    return false;
  }
  qualifiers_ = &qualifiers;
  codeDeleteLogic_ = &codeDeleteLogic;
  CollectCategoryCodes();
  ready_ = true;
  return true;
}

// Few procedure codes unbundle, and each category is a table of its own: one
// search of the codes of all nine categories spares eight or nine misses for
// every other code.
void UnbundledHrgDeriver::CollectCategoryCodes() {
  const auto collect = [this](const auto& group) {
    for (const UnbundlingCategory& category : group) {
      for (const auto& [code, groups] : *category.triggers) categoryCodes_.insert(code);
    }
  };
  collect(firstGroup_);
  collect(secondGroup_);
}

bool UnbundledHrgDeriver::InSomeCategory(std::string_view code) const {
  return categoryCodes_.contains(code);
}

bool UnbundledHrgDeriver::SearchCategory(const UnbundlingCategory& category, DataRecord& record,
                                         std::string_view value, TriggerMatch& match) const {
  // Null triggers mean the optional specialty category is unbound, which counts as no match.
  if (!category.triggers) return false;
  const TriggerGroupList* groups = FindTextPtr(*category.triggers, value);
  return groups && FindTrigger(*qualifiers_, record, *groups, match, false);
}

template <typename Group>
bool UnbundledHrgDeriver::SearchGroup(const Group& group, DataRecord& record,
                                      const std::string& code, const UnbundlingCategory*& category,
                                      TriggerMatch& match) const {
  // Array order is the priority: the first category that matches wins and the rest of the group is
  // not tried.
  for (const UnbundlingCategory& candidate : group) {
    if (SearchCategory(candidate, record, code, match)) {
      category = &candidate;
      return true;
    }
  }
  return false;
}

bool UnbundledHrgDeriver::SearchSpecialty(DataRecord& record) const {
  // A copy: the trigger search may add items to the record.
  const std::string specialty = record.item(kItemTretspef);
  TriggerMatch match;
  // No match is a normal outcome and returns true; only a matched ungrouped HRG returns false,
  // after it has been appended.
  if (!SearchCategory(specialty_, record, specialty, match)) return true;
  record.arrayItem(kItemUnbundledHrg).push_back(match.entry->hrg);
  return match.entry->hrg != kUngroupedHrg;
}

void UnbundledHrgDeriver::TakeProcedureMatch(DataRecord& record, StringList& procedures,
                                             size_t position, const std::string& code,
                                             const UnbundlingCategory& category,
                                             const TriggerMatch& match) const {
  const std::string& hrg = match.entry->hrg;
  // Only a real rehabilitation HRG is written with its day count; an ungrouped result is appended
  // plain even in that category.
  if (hrg != kUngroupedHrg && category.name == kSettingRehabilitation) {
    AppendCountedHrg(record, hrg, UnbundledDayCount(record, kItemRehabilitationdays));
  } else {
    record.arrayItem(kItemUnbundledHrg).push_back(hrg);
  }
  // A combined code is kept in a separate list, since the deletion below may blank it in the
  // procedures.
  if (code.find(apc::kCombinedCodeMark) != std::string::npos) {
    record.arrayItem(kItemProcedureOld).push_back(code);
  }
  codeDeleteLogic_->DeleteTriggerCodes(static_cast<int>(position), match, procedures);
}

bool UnbundledHrgDeriver::Apply(DataRecord& record) const {
  if (!ready_) return false;
  bool ok = true;
  bool specialtyPending = true;
  // Codes are blanked in place, never removed, so the list keeps its length.
  StringList& procedures = record.arrayItem(kItemProcedure);
  record.item(kItemGateTriggerField) = kItemProcedure;
  for (size_t position = 0; position < procedures.size(); ++position) {
    // Blank entries include codes that a match at an earlier position has already consumed.
    if (procedures[position].empty()) continue;
    record.item(kItemGateTriggerPos) = ToDecimal(static_cast<int64_t>(position));

    // A copy, because taking a match can blank this entry while the code is still needed for the
    // error, the old-code list and the comparison below.
    const std::string code = procedures[position];
    const bool codeInCategory = InSomeCategory(code);
    const UnbundlingCategory* category = nullptr;
    TriggerMatch match;
    if (codeInCategory && SearchGroup(firstGroup_, record, code, category, match)) {
      // An ungrouped match fails the record but is still appended and consumed below like any
      // other. An error is added only when the coding error maps to a message.
      if (match.entry->hrg == kUngroupedHrg) {
        ok = false;
        const int messageId = ProcedureCodingError(match.entry->hrgError);
        if (messageId != kMsgEmpty) {
          record.addError(ErrorEntry::AtPosition(
              kItemProcedure, code, static_cast<long long>(position), messageId, kSectionEpisode));
        }
      }
      TakeProcedureMatch(record, procedures, position, code, *category, match);
    }

    // Running here puts the specialty's HRG after any first-group HRG of this position and before
    // any from the second group. The call stands before && so that an earlier failure does not
    // skip it.
    if (specialtyPending) {
      specialtyPending = false;
      ok = SearchSpecialty(record) && ok;
    }

    // The first group's deletion may have blanked the code: then nothing is found.
    const std::string current = procedures[position];
    // The pool lookup made for the original code is reused while the entry is unchanged; a changed
    // entry is looked up again.
    if (!current.empty() && (current == code ? codeInCategory : InSomeCategory(current)) &&
        SearchGroup(secondGroup_, record, current, category, match)) {
      // Unlike in the first group, an ungrouped match here adds no error to the record and only
      // makes the result false.
      if (match.entry->hrg == kUngroupedHrg) ok = false;
      TakeProcedureMatch(record, procedures, position, current, *category, match);
    }
  }
  // Still pending means that no procedure was non-empty, so the specialty is searched here and
  // alone decides the result.
  if (specialtyPending && !SearchSpecialty(record)) return false;
  return ok;
}

}  // namespace hrg
