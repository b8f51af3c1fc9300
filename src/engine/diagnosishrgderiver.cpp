#include "engine/diagnosishrgderiver.h"

#include <string>

#include "engine/findtrigger.h"
#include "engine/itemnames.h"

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

const HrgErrorMessage* FindDiagnosisError(std::string_view hrgError) {
  for (const HrgErrorMessage& error : kDiagnosisErrors) {
    if (error.code == hrgError) return &error;
  }
  return nullptr;
}

}  // namespace

bool DiagnosisHrgDeriver::Init(const QualifierLists& qualifiers, const ReferenceData& data) {
  Reset();
  const TriggerValueMap* triggers = data.findTriggerKind(kCoreSetting, kDiagnosisKind);
  if (triggers == nullptr) return false;
  qualifiers_ = &qualifiers;
  diagnosisTriggers_ = triggers;
  return true;
}

void DiagnosisHrgDeriver::Reset() {
  qualifiers_ = nullptr;
  diagnosisTriggers_ = nullptr;
}

bool DiagnosisHrgDeriver::Apply(DataRecord& record) const {
  if (qualifiers_ == nullptr || diagnosisTriggers_ == nullptr) return false;
  const StringList& diagnoses = record.arrayItem(kDiagnosisItem);
  if (diagnoses.empty()) return false;
  const std::string primary = diagnoses.front();
  const TriggerGroupList* groups = FindTextPtr(*diagnosisTriggers_, primary);
  record.item(kGateTriggerPos) = kPrimaryPosition;
  record.item(kGateTriggerField) = kDiagnosisItem;
  TriggerMatch match;
  if (groups == nullptr || !FindTrigger(*qualifiers_, record, *groups, match, false)) return true;

  const TriggerEntry& entry = *match.entry;
  record.insertItem(kDiagHrgItem, entry.hrg);
  if (entry.hrg.empty() || entry.hrg.front() != kChapterU) return true;
  record.item(kHrgErrorItem) = entry.hrgError;
  // Filed under the episode section also for a spell record.
  if (const HrgErrorMessage* error = FindDiagnosisError(entry.hrgError)) {
    record.addError(
        ErrorEntry::AtPosition(kDiagnosisItem, primary, 0, error->messageId, kSectionEpisode));
  }
  return true;
}

}  // namespace hrg
