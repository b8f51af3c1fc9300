#include "plugin/processor.h"

#include <array>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "plugin/preparation.h"
#include "plugin/request.h"
#include "plugin/schema.h"

namespace hrg {
namespace {

constexpr const char* kNoDirectoryFailure = "no reference-data directory given";

}  // namespace

Processor::Processor() {
  const char* key = std::getenv(kTableKeyVariable);
  if (key != nullptr && *key != '\0') referenceData_.tableKey = key;
}

int Processor::Process(int, const char* request, char* buffer, uint64_t length) {
  return ProcessRequest(registry_, request, buffer, length);
}

int Processor::GetSchema(char* buffer, uint64_t length) {
  return WriteSchema(registry_, buffer, length);
}

const ModeProcessorBase* Processor::mode(std::string_view name) const {
  for (const ModeProcessorBase* mode : std::initializer_list<const ModeProcessorBase*>{
           &renal_, &neonatal_, &nonAdmitted_, &adultCriticalCare_, &admittedPatientCare_,
           &emergencyMedicine_, &paediatricCriticalCare_}) {
    if (name == mode->GetName()) return mode;
  }
  return nullptr;
}

// A failed load, or a LoadError, leaves the tables, the registry and the
// modes as the last successful preparation left them.
bool Processor::Prepare(const char* path) {
  preparationFailure_.clear();
  if (path == nullptr) {
    preparationFailure_ = kNoDirectoryFailure;
    return false;
  }
  ReferenceData previous;  // outlives the modes' rebinding below
  std::string loadFailure;
  if (!LoadFreshTables(referenceData_, previous, std::string(path), &loadFailure)) {
    preparationFailure_ = std::move(loadFailure);
    return false;
  }
  const std::array<IModeProcessor*, 7> registrationOrder = {&renal_,
                                                            &nonAdmitted_,
                                                            &admittedPatientCare_,
                                                            &neonatal_,
                                                            &adultCriticalCare_,
                                                            &emergencyMedicine_,
                                                            &paediatricCriticalCare_};
  RegisterModes(registry_, registrationOrder);
  if (InitialiseModes(registry_, referenceData_)) return true;
  preparationFailure_ = DescribeFailedModes();
  return false;
}

std::string Processor::DescribeFailedModes() const {
  std::string text;
  for (const auto& entry : registry_) {
    const std::string& failure = mode(entry.first)->initFailure();
    if (failure.empty()) continue;
    if (!text.empty()) text += "; ";
    text += failure;
  }
  return text;
}

}  // namespace hrg
