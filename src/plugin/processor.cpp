/*
 * Owns the tables, the registry and the modes, and passes requests and schema calls on with the
 * registry. Until a Prepare has loaded tables the registry is empty, so no mode can be found.
 * Prepare swaps in new tables before it rebinds the modes to them.
 */
#include "plugin/processor.h"

#include <array>
#include <cstdlib>
#include <string>

#include "plugin/preparation.h"
#include "plugin/request.h"
#include "plugin/schema.h"

namespace hrg {

Processor::Processor() {
  const char* key = std::getenv(kTableKeyVariable);
  // Read once, at construction; LoadFreshTables carries the key over into each new set of tables.
  if (key != nullptr && *key != '\0') referenceData_.tableKey = key;
}

int Processor::Process(int, const char* request, char* buffer, uint64_t length) {
  return ProcessRequest(registry_, request, buffer, length);
}

int Processor::GetSchema(char* buffer, uint64_t length) {
  return WriteSchema(registry_, buffer, length);
}

// A failed load, or a LoadError, leaves the tables, the registry and the
// modes as the last successful preparation left them.
bool Processor::Prepare(const char* path) {
  if (path == nullptr) return false;
  ReferenceData previous;  // outlives the modes' rebinding below
  if (!LoadFreshTables(referenceData_, previous, std::string(path))) return false;
  // The order matters only if two modes share a name, when the first one registered stays.
  const std::array<IModeProcessor*, 7> registrationOrder = {&renal_,
                                                            &nonAdmitted_,
                                                            &admittedPatientCare_,
                                                            &neonatal_,
                                                            &adultCriticalCare_,
                                                            &emergencyMedicine_,
                                                            &paediatricCriticalCare_};
  RegisterModes(registry_, registrationOrder);
  // False here comes after the swap, so the new tables stay in place.
  return InitialiseModes(registry_, referenceData_);
}

}  // namespace hrg
