/*
 * Picks the record's dominant procedure by its rank in the hierarchy list, then searches the
 * triggers filed under that code for an HRG. Apply records the dominant code and its position
 * before the search, so both remain when no trigger matches. A match stores the HRG and may add a
 * coding error at that position.
 */
#include "engine/procedurehrgderiver.h"

#include <cstdint>
#include <string>

#include "engine/enginetexts.h"
#include "engine/findtrigger.h"
#include "engine/procedurecodingerror.h"
#include "records/itemnames.h"
#include "records/text.h"

namespace hrg {
namespace {

constexpr std::string_view kChapterU = "U";
constexpr std::string_view kErrorPrefix = "UZ";

struct DominantProcedure {
  std::string code;
  size_t position = 0;
};

// The earliest element of the highest rank above -1. Blank elements are
// deleted codes and never dominant.
bool FindDominant(const StringList& procedures, const CodeList& hierarchy,
                  DominantProcedure& dominant) {
  // Starts below zero so that rank 0 can win.
  int64_t best = -1;
  const std::string* bestCode = nullptr;
  for (size_t i = 0; i < procedures.size(); ++i) {
    if (procedures[i].empty()) continue;
    const int32_t* rank = FindCode(hierarchy, procedures[i]);
    // Equal ranks do not replace the best, so the earlier element stays: ranks 5, 7, 7 give
    // position 1. Codes missing from the hierarchy are passed over.
    if (rank == nullptr || *rank <= best) continue;
    best = *rank;
    bestCode = &procedures[i];
    dominant.position = i;
  }
  if (bestCode == nullptr) return false;
  dominant.code = *bestCode;
  return true;
}

}  // namespace

bool ProcedureHrgDeriver::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = ProcedureHrgDeriver();  // nothing of an earlier Init stays bound
  const TriggerValueMap* triggers = FindTriggerKind(data, kTriggersNeed);
  const CodeList* hierarchy = FindCodeList(data, kHierarchyNeed);
  // Both lookups are checked before any member is set, so a failure leaves nothing half bound.
  if (triggers == nullptr || hierarchy == nullptr) return false;
  qualifiers_ = &qualifiers;
  procedureTriggers_ = triggers;
  procedureHierarchy_ = hierarchy;
  ready_ = true;
  return true;
}

bool ProcedureHrgDeriver::Apply(DataRecord& record) const {
  if (!ready_) return false;
  DominantProcedure dominant;
  if (!FindDominant(record.arrayItem(kItemProcedure), *procedureHierarchy_, dominant)) {
    return false;
  }
  const TriggerGroupList* groups = FindTextPtr(*procedureTriggers_, dominant.code);
  record.item(kItemDgvp) = dominant.code;
  // Counted from zero with blank elements included, so it indexes the procedure array directly.
  record.item(kItemGateTriggerPos) = ToDecimal(static_cast<int64_t>(dominant.position));
  record.item(kItemGateTriggerField) = kItemProcedure;
  TriggerMatch match;
  // Unlike the diagnosis derivation, this returns false when nothing matches.
  if (groups == nullptr || !FindTrigger(*qualifiers_, record, *groups, match, true)) return false;

  const TriggerEntry& entry = *match.entry;
  record.item(kItemProcHrg) = entry.hrg;
  // Either sign is enough: an ordinary HRG whose error code starts with "UZ" is checked for a
  // message too.
  if (!entry.hrg.starts_with(kChapterU) && !entry.hrgError.starts_with(kErrorPrefix)) return true;
  const MessageId messageId = ProcedureCodingError(entry.hrgError);
  if (messageId == kMsgEmpty) return true;
  record.addError(ErrorEntry::AtPosition(kItemProcedure, dominant.code,
                                         static_cast<long long>(dominant.position), messageId,
                                         kSectionEpisode));
  return true;
}

}  // namespace hrg
