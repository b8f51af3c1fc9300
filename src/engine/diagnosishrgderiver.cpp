/*
 * Derives an HRG from the primary diagnosis, the first element of the diagnosis array. Init binds
 * the trigger lists, keyed by diagnosis code, and Apply searches the list filed under that code
 * with FindTrigger. A chapter U result also sets the HRG error item and may add an error to the
 * record.
 */
#include "engine/diagnosishrgderiver.h"

#include <string>

#include "engine/enginetexts.h"
#include "engine/findtrigger.h"
#include "records/itemnames.h"

namespace hrg {
namespace {

constexpr char kChapterU = 'U';
constexpr std::string_view kPrimaryPosition = "0";

struct HrgErrorMessage {
  std::string_view code;
  MessageId messageId;
};

// Error codes of a chapter-U diagnosis HRG that are reported; matched as whole
// strings.
constexpr HrgErrorMessage kDiagnosisErrors[] = {
    {"UZ01", kMsgUz01InvalidPrimaryDiagnosis},   {"UZ02", kMsgUz02PoorlyCodedPrimaryDiagnosis},
    {"UZ03", kMsgUz03DiagnosisConflictsWithAge}, {"UZ04", kMsgUz04DiagnosisConflictsWithSite},
    {"UZ15", kMsgUz15BurnsUnspecified},
};

// Returns a pointer into the constant table, or null for a code it does not list: "UZ05", for
// example, files no error here.
const HrgErrorMessage* FindDiagnosisError(std::string_view hrgError) {
  for (const HrgErrorMessage& error : kDiagnosisErrors) {
    if (error.code == hrgError) return &error;
  }
  return nullptr;
}

}  // namespace

bool DiagnosisHrgDeriver::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  *this = DiagnosisHrgDeriver();  // nothing of an earlier Init stays bound
  const TriggerValueMap* triggers = FindTriggerKind(data, kTriggersNeed);
  if (triggers == nullptr) return false;
  qualifiers_ = &qualifiers;
  diagnosisTriggers_ = triggers;
  return true;
}

bool DiagnosisHrgDeriver::Apply(DataRecord& record) const {
  if (qualifiers_ == nullptr || diagnosisTriggers_ == nullptr) return false;
  const StringList& diagnoses = record.arrayItem(kItemDiagnosis);
  if (diagnoses.empty()) return false;
  // A copy, so the lookup key and the error text do not depend on the array while the record is
  // being written.
  const std::string primary = diagnoses.front();
  const TriggerGroupList* groups = FindTextPtr(*diagnosisTriggers_, primary);
  record.item(kItemGateTriggerPos) = kPrimaryPosition;
  record.item(kItemGateTriggerField) = kItemDiagnosis;
  TriggerMatch match;
  // Finding no HRG still counts as success, and the gate items written above stay set.
  if (groups == nullptr || !FindTrigger(*qualifiers_, record, *groups, match, false)) return true;

  const TriggerEntry& entry = *match.entry;
  record.insertItem(kItemDiagHrg, entry.hrg);
  if (entry.hrg.empty() || entry.hrg.front() != kChapterU) return true;
  // Stored for every chapter U HRG, even when the code is not in the table and no error is added.
  record.item(kItemHrgError) = entry.hrgError;
  // Filed under the episode section also for a spell record.
  if (const HrgErrorMessage* error = FindDiagnosisError(entry.hrgError)) {
    record.addError(
        ErrorEntry::AtPosition(kItemDiagnosis, primary, 0, error->messageId, kSectionEpisode));
  }
  return true;
}

}  // namespace hrg
