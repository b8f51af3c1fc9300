#pragma once

#include <hrg/plugin.h>

#include <string>

#include "modes/acc.h"
#include "modes/apc/apcprocessor.h"
#include "modes/em.h"
#include "modes/nac.h"
#include "modes/ncc.h"
#include "modes/pcc.h"
#include "modes/renal.h"
#include "plugin/imodeprocessor.h"
#include "refdata/referencedata.h"

namespace hrg {

// Why a preparation failed on an exception other than a LoadError.
inline constexpr const char* kOutOfMemoryMessage = "out of memory during preparation";
inline constexpr const char* kUnknownPreparationError = "unknown error during preparation";

// The single object behind the exports: the reference data, the registry and
// the seven modes, held by value and constructed in this member order.
// Prepare must not overlap any other call; Process and GetSchema may run on
// many threads at once.
class Processor : public IProcessor {
 public:
  // The table key is a setting of the host: the environment variable
  // HRG_TABLE_KEY, when set and non-empty, replaces the default key for every
  // preparation of this process. A C++ host may also set
  // referenceData().tableKey before preparing.
  Processor();
  // The registry points at this object's own members.
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;
  ~Processor() override = default;

  int Process(int ignored, const char* request, char* buffer, uint64_t length) override;
  int GetSchema(char* buffer, uint64_t length) override;
  // Prepare(path, nullptr).
  bool Prepare(const char* path) override;
  // Loads the tables of `path` and initialises the modes. Only a LoadError
  // leaves it; any other exception (memory exhausted) makes it return false
  // with the tables and modes of the earlier preparation in place (see
  // SetUpModes for an exception while the modes are initialised). For a
  // false result, `problems` (when not null) gets why: the files that could
  // not be read, or the exception; on a LoadError it holds the files that
  // could not be read before it.
  bool Prepare(const char* path, std::string* problems);

  const ModeRegistry& registry() const { return registry_; }
  ReferenceData& referenceData() { return referenceData_; }
  const ReferenceData& referenceData() const { return referenceData_; }

 private:
  ReferenceData referenceData_;
  ModeRegistry registry_;
  RenalProcessor renal_;
  NCCProcessor neonatal_;
  NACProcessor nonAdmitted_;
  ACCProcessor adultCriticalCare_;
  APCProcessor admittedPatientCare_;
  EMProcessor emergencyMedicine_;
  PCCProcessor paediatricCriticalCare_;
};

}  // namespace hrg
