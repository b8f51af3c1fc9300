#pragma once

#include <hrg/plugin.h>

#include <array>
#include <string>
#include <string_view>

#include "modes/apc/apcprocessor.h"
#include "modes/criticalcare/acc.h"
#include "modes/criticalcare/ncc.h"
#include "modes/criticalcare/pcc.h"
#include "modes/em.h"
#include "modes/nac/nac.h"
#include "modes/renal.h"
#include "plugin/imodeprocessor.h"
#include "plugin/preparation.h"
#include "refdata/referencedata.h"

namespace hrg {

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
  // Loads the tables of `path` and initialises the modes. Only a LoadError
  // leaves it; any other exception (memory exhausted) makes it return false
  // with the tables and modes of the earlier preparation in place (see
  // SetUpModes for an exception while the modes are initialised).
  bool Prepare(const char* path) override;

  // Why the last Prepare returned false (empty after one that succeeded):
  // each table file that could not be read, with what was wrong with it
  // (ReferenceData::Load), or the exception that stopped it (memory
  // exhausted), or each mode whose Init failed, in name order, with what it
  // lacks (ModeProcessorBase::initFailure); joined by kProblemSeparator. After
  // a LoadError it holds the files that could not be read before it.
  const std::string& preparationFailure() const { return preparationFailure_; }

  // The mode object named `name`, registered or not; null for another name.
  const ModeProcessorBase* mode(std::string_view name) const;
  // The seven mode objects, registered or not, in the order of their names
  // (the registry's order).
  std::array<const ModeProcessorBase*, 7> modes() const;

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
  std::string preparationFailure_;

  // The initFailure of every registered mode that has one, in name order.
  std::string DescribeFailedModes() const;
};

}  // namespace hrg
