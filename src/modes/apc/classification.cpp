/*
 * Derives grouping inputs from items already in a record: a diagnosis list without codes redundant
 * to the primary, and the patient's age and admission types. The two functions are independent of
 * each other and report no errors; absent inputs leave the type items untouched.
 */
#include "modes/apc/classification.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "modes/apc/apctexts.h"
#include "records/itemnames.h"
#include "records/text.h"

namespace hrg {
namespace {

constexpr size_t kCategoryLength = 3;
constexpr char kUnspecifiedSubdivision = '9';
constexpr int32_t kFirstAdultAge = 19;
constexpr char kElectiveAdmission = '1';
constexpr char kEmergencyAdmission = '2';
// Patient classifications: ordinary admission, day case, regular day and
// regular night attender.
constexpr std::string_view kOrdinaryAdmission = "1";
constexpr std::string_view kDayCaseAdmission = "2";
constexpr std::string_view kRegularDayAttender = "3";
constexpr std::string_view kRegularNightAttender = "4";

// A secondary code that adds nothing to the primary: same category, and
// either an unspecified subdivision or the primary code itself.
bool RepeatsPrimary(std::string_view code, std::string_view primary) {
  // The length test on the code also makes the fourth-character read below valid. With primary
  // "I251", the secondaries "I259" and "I251" count as repeats, while "I252" and the bare "I25" do
  // not.
  if (code.size() <= kCategoryLength || primary.size() < kCategoryLength) return false;
  if (code.substr(0, kCategoryLength) != primary.substr(0, kCategoryLength)) return false;
  return code[kCategoryLength] == kUnspecifiedSubdivision || code == primary;
}

// "AdmiType" of an elective admission by patient classification; empty: none.
std::string_view ElectiveAdmissionType(std::string_view classpat) {
  if (classpat == kOrdinaryAdmission) return apc::kElective;
  if (classpat == kDayCaseAdmission) return apc::kDayCase;
  if (classpat == kRegularDayAttender || classpat == kRegularNightAttender) return apc::kRegular;
  return {};
}

}  // namespace

void BuildDiagnosisCC(DataRecord& record) {
  const StringList& diagnoses = record.arrayItem(kItemDiagnosis);
  StringList& filtered = record.arrayItem(kItemDiagnosisCc);
  if (diagnoses.empty()) return;
  const std::string& primary = diagnoses.front();
  filtered.reserve(filtered.size() + diagnoses.size());
  for (size_t i = 0; i < diagnoses.size(); ++i) {
    // Index 0 is exempt because the primary would otherwise match itself and be dropped.
    if (i > 0 && RepeatsPrimary(diagnoses[i], primary)) continue;
    filtered.push_back(diagnoses[i]);
  }
}

void DeriveProfileTypes(DataRecord& record) {
  if (const std::string* age = record.findItem(kItemPssAge); age && !age->empty()) {
    const std::optional<int32_t> years = ParseLeadingInt32(*age);
    // An age that does not parse empties the item, whereas a missing or empty age leaves its
    // earlier value. Age 18 gives "Child", 19 gives "Adult".
    if (!years) {
      record.item(kItemAgeType).clear();
    } else {
      record.item(kItemAgeType) = *years < kFirstAdultAge ? apc::kChild : apc::kAdult;
    }
  }
  const std::string* classpat = record.findItem(kItemPssclasspat);
  if (!classpat || classpat->empty()) return;
  const std::string* admimeth = record.findItem(kItemAdmimeth);
  if (!admimeth || admimeth->empty()) return;

  const std::string_view classification = *classpat;
  const char method = admimeth->front();
  // Only the first character of the method counts: "11" with classification "2" gives "DAY". An
  // elective classification outside "1" to "4" leaves the item as it was.
  if (method == kElectiveAdmission) {
    const std::string_view type = ElectiveAdmissionType(classification);
    if (!type.empty()) record.item(kItemAdmiType) = type;
  } else {
    record.item(kItemAdmiType) = apc::kNonElective;
  }
  const bool emergency = classification == kOrdinaryAdmission && method == kEmergencyAdmission;
  // Written whenever both inputs are present, so an earlier value is emptied for non-emergencies.
  // Method "21" with classification "1" gives "NON" above and "EMR" here.
  record.item(kItemAdmiTypeNe) = emergency ? apc::kEmergency : std::string_view();
}

}  // namespace hrg
