/*
 * Swaps the HRG already on an episode for the one its patient group's triggers select. Init binds
 * the group table; Apply then passes a series of guards, and whichever fails first returns false
 * with the HRG unchanged.
 */
#include "modes/patientgroupoverride.h"

#include <string_view>

#include "engine/findtrigger.h"
#include "modes/modetexts.h"
#include "records/itemnames.h"
#include "refdata/referencedata.h"

namespace hrg {
bool PatientGroupOverride::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = PatientGroupOverride();  // nothing of an earlier Init stays bound
  const TriggerValueMap* patientGroups = FindTriggerKind(data, kPatientGroupsNeed);
  // Returns before either pointer is stored, so IsBound stays false.
  if (!patientGroups) return false;
  qualifiers_ = &qualifiers;
  patientGroups_ = patientGroups;
  return true;
}

bool PatientGroupOverride::Apply(Episode& episode) const {
  if (!IsBound()) return false;
  // An episode that already carries an error is not overridden.
  if (!episode.errors.empty()) return false;
  const std::string* hrg = episode.findItem(kItemHrg);
  if (!hrg || hrg->empty()) return false;
  const TriggerGroupList* groups = FindTextPtr(*patientGroups_, episode.item(kItemAePatGroup));
  if (!groups) return false;
  TriggerMatch match;
  if (!FindTrigger(*qualifiers_, episode, *groups, match, false)) return false;
  if (match.entry->hrg == kUngroupedHrg) return false;
  episode.item(kItemHrg) = match.entry->hrg;
  return true;
}

}  // namespace hrg
