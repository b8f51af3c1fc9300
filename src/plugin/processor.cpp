#include "plugin/processor.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <utility>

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

constexpr const char* kNoDirectoryFailure = "no reference-data directory given";

}  // namespace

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

const ModeProcessorBase* Processor::mode(std::string_view name) const {
  for (const ModeProcessorBase* mode : modes()) {
    if (name == mode->GetName()) return mode;
  }
  return nullptr;
}

std::array<const ModeProcessorBase*, 7> Processor::modes() const {
  return {&adultCriticalCare_,
          &admittedPatientCare_,
          &emergencyMedicine_,
          &nonAdmitted_,
          &neonatal_,
          &renal_,
          &paediatricCriticalCare_};
}

// A failed load, a LoadError or any other exception leaves the tables, the
// registry and the modes as the last successful preparation left them.
bool Processor::Prepare(const char* path) {
  preparationFailure_.clear();
  if (path == nullptr) {
    preparationFailure_ = kNoDirectoryFailure;
    return false;
  }
  try {
    ReferenceData previous;  // outlives the modes' rebinding below
    if (!LoadFreshTables(referenceData_, previous, std::string(path), &preparationFailure_)) {
      return false;
    }
    const std::array<IModeProcessor*, 7> registrationOrder = {&renal_,
                                                              &nonAdmitted_,
                                                              &admittedPatientCare_,
                                                              &neonatal_,
                                                              &adultCriticalCare_,
                                                              &emergencyMedicine_,
                                                              &paediatricCriticalCare_};
    if (SetUpModes(registry_, registrationOrder, referenceData_, previous)) return true;
    preparationFailure_ = DescribeFailedModes();
  } catch (const LoadError&) {
    throw;  // preparationFailure_ keeps the files that could not be read before it
  } catch (const std::bad_alloc&) {
    ReportProblem(&preparationFailure_, kOutOfMemoryMessage);
  } catch (const std::exception& error) {
    ReportProblem(&preparationFailure_, error.what());
  } catch (...) {
    ReportProblem(&preparationFailure_, kUnknownPreparationError);
  }
  return false;
}

std::string Processor::DescribeFailedModes() const {
  std::string text;
  for (const auto& entry : registry_) {
    const std::string& failure = mode(entry.first)->initFailure();
    if (failure.empty()) continue;
    if (!text.empty()) text += kProblemSeparator;
    text += failure;
  }
  return text;
}

}  // namespace hrg
