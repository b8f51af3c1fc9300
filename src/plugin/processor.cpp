#include "plugin/processor.h"

#include <initializer_list>
#include <string>

#include "plugin/request.h"
#include "plugin/schema.h"

namespace hrg {

int Processor::Process(int, const char* request, char* buffer, uint64_t length) {
  return ProcessRequest(registry_, request, buffer, length);
}

int Processor::GetSchema(char* buffer, uint64_t length) {
  return WriteSchema(registry_, buffer, length);
}

// Loads into a fresh ReferenceData and takes it over only when every file was
// read and no LoadError was raised: a failed reload keeps the tables that the
// modes of the earlier preparation are bound to, so they keep grouping with
// them instead of pointing into freed memory.
bool Processor::Prepare(const char* path) {
  if (path == nullptr) return false;
  ReferenceData fresh;
  fresh.tableKey = referenceData_.tableKey;
  if (!fresh.Load(std::string(path))) return false;  // LoadError passes on to the host
  referenceData_.swap(fresh);

  for (IModeProcessor* mode : std::initializer_list<IModeProcessor*>{
           &renal_, &nonAdmitted_, &admittedPatientCare_, &neonatal_, &adultCriticalCare_,
           &emergencyMedicine_, &paediatricCriticalCare_}) {
    registry_.emplace(std::string(mode->GetName()), mode);
  }
  bool result = true;
  for (auto& [name, mode] : registry_) {
    result = mode->Init(referenceData_) && result;
  }
  return result;
  // `fresh` now holds the previous tables; every mode was rebound above.
}

}  // namespace hrg
