/*
 * Looks up the trigger groups filed under an episode's unit function and writes the HRG of the
 * matching entry. Init must succeed before Apply can do this; Apply then only reads what was
 * bound.
 */
#include "modes/criticalcare/unitfunctionlookup.h"

#include <string_view>

#include "engine/findtrigger.h"
#include "modes/modetexts.h"
#include "records/itemnames.h"
#include "refdata/referencedata.h"

namespace hrg {
namespace {

constexpr std::string_view kAccGroupingError = "UZ13";

}  // namespace

bool UnitFunctionLookup::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = UnitFunctionLookup();  // nothing of an earlier Init stays bound
  const TriggerValueMap* unitFunctions = FindTriggerKind(data, kUnitFunctionsNeed);
  if (!unitFunctions) return false;
  // Stored together once the table is found, so a failed Init leaves neither pointer set.
  qualifiers_ = &qualifiers;
  unitFunctions_ = unitFunctions;
  return true;
}

bool UnitFunctionLookup::Apply(Episode& episode) const {
  if (!IsBound()) return false;
  const std::string& unitFunction = episode.item(kItemAccCcuf);
  const TriggerGroupList* groups = FindTextPtr(*unitFunctions_, unitFunction);
  if (!groups) return true;
  TriggerMatch match;
  if (!FindTrigger(*qualifiers_, episode, *groups, match, true)) return true;
  episode.item(kItemHrg) = match.entry->hrg;
  // The HRG stays in place beside the error.
  if (match.entry->hrgError == kAccGroupingError) {
    episode.addError(
        ErrorEntry::Plain(kItemAccCcuf, unitFunction, kMsgUz13AccError, kSectionEpisode));
  }
  return true;
}

}  // namespace hrg
