/*
 * Appends a palliative care HRG with its day count to an attendance when the triggers listed under
 * its treatment function match. Apply returns without appending if the table is unbound, the
 * function has no triggers or none of them matches.
 */
#include "modes/nac/palliativeunbundling.h"

#include <string>

#include "engine/findtrigger.h"
#include "modes/outpatienttexts.h"
#include "records/itemnames.h"

namespace hrg {
bool PalliativeUnbundling::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = PalliativeUnbundling();  // nothing of an earlier Init stays bound
  const TriggerValueMap* triggers = FindTriggerKind(data, kPalliativeNeed);
  if (!triggers) return false;
  qualifiers_ = &qualifiers;
  palliativeTriggers_ = triggers;
  return true;
}

void PalliativeUnbundling::Apply(Episode& episode) const {
  if (!ready()) return;
  const std::string days = UnbundledDayCount(episode, kItemSpcdays);
  const TriggerGroupList* groups = FindTextPtr(*palliativeTriggers_, episode.item(kItemTretspef));
  if (!groups) return;
  TriggerMatch match;
  if (!FindTrigger(*qualifiers_, episode, *groups, match, kOutpatientExcludeDgvp)) return;
  // A match can still mean there is nothing to add: an entry carrying this HRG ends the step
  // before the append.
  if (match.entry->hrg == kHrgNoPalliativeCare) return;
  AppendCountedHrg(episode, match.entry->hrg, days);
}

}  // namespace hrg
