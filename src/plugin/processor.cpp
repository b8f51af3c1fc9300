#include "plugin/processor.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "plugin/preparation.h"
#include "plugin/request.h"
#include "plugin/schema.h"

namespace hrg {
namespace {

// Appends `text` to the problems; never throws, as it runs while an exception
// is handled: without memory for the text the problems stay as they were.
void ReportProblem(std::string* problems, const char* text) noexcept {
  if (problems == nullptr) return;
  try {
    if (!problems->empty()) problems->append(kProblemSeparator);
    problems->append(text);
  } catch (...) {
  }
}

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

bool Processor::Prepare(const char* path) { return Prepare(path, nullptr); }

// A failed load, a LoadError or any other exception leaves the tables, the
// registry and the modes as the last successful preparation left them.
bool Processor::Prepare(const char* path, std::string* problems) {
  if (path == nullptr) return false;
  try {
    ReferenceData previous;  // outlives the modes' rebinding below
    if (!LoadFreshTables(referenceData_, previous, std::string(path), problems)) return false;
    const std::array<IModeProcessor*, 7> registrationOrder = {&renal_,
                                                              &nonAdmitted_,
                                                              &admittedPatientCare_,
                                                              &neonatal_,
                                                              &adultCriticalCare_,
                                                              &emergencyMedicine_,
                                                              &paediatricCriticalCare_};
    return SetUpModes(registry_, registrationOrder, referenceData_, previous);
  } catch (const LoadError&) {
    throw;
  } catch (const std::bad_alloc&) {
    ReportProblem(problems, kOutOfMemoryMessage);
  } catch (const std::exception& error) {
    ReportProblem(problems, error.what());
  } catch (...) {
    ReportProblem(problems, kUnknownPreparationError);
  }
  return false;
}

}  // namespace hrg
