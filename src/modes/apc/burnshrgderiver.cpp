/*
 * Searches the first-stage triggers, then uses the matched entry to choose a second list whose
 * result may replace the first. A first-stage result in chapter U ends the derivation without that
 * second search.
 */
#include "modes/apc/burnshrgderiver.h"

#include "engine/findtrigger.h"
#include "modes/apc/apctexts.h"
#include "records/itemnames.h"

namespace hrg {

bool BurnsHrgDeriver::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = BurnsHrgDeriver();  // nothing of an earlier Init stays bound
  const TriggerGroupList* burns = FindTriggerValue(data, kBurnsTriggersNeed);
  if (!burns) return false;
  // Both tables are looked up before any member is set, so a failed Init leaves the object wholly
  // unbound and Apply can test one pointer.
  const TriggerValueMap* refinement = FindTriggerKind(data, kRefinementTriggersNeed);
  if (!refinement) return false;
  qualifiers_ = &qualifiers;
  burnsTriggers_ = burns;
  refinementTriggers_ = refinement;
  prefilter_.Build(*burns);
  return true;
}

bool BurnsHrgDeriver::Apply(DataRecord& record) const {
  if (!refinementTriggers_) return false;
  TriggerMatch match;
  if (!FindTrigger(prefilter_, *qualifiers_, record, *burnsTriggers_, match, false)) {
    return true;
  }
  const TriggerEntry& entry = *match.entry;
  if (!entry.hrg.empty() && entry.hrg.front() == kChapterU) {
    if (entry.hrgError == apc::kErrorUz15) {
      record.addError(
          ErrorEntry::Plain(kItemDiagnosis, {}, kMsgUz15BurnsUnspecified, kSectionEpisode));
    }
    record.item(kItemBurnHrg) = entry.hrg;
    return true;
  }
  // Written before the refinement search, this code remains the result when the intermediate code
  // has no list or nothing in it matches.
  record.item(kItemBurnHrg) = entry.hrg;
  const TriggerGroupList* refinement = FindTextPtr(*refinementTriggers_, entry.hrgError);
  TriggerMatch refined;
  if (refinement && FindTrigger(*qualifiers_, record, *refinement, refined, false)) {
    record.item(kItemBurnHrg) = refined.entry->hrg;
  }
  return true;
}

}  // namespace hrg
