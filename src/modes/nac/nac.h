#pragma once

#include <memory>

#include "engine/codedeletelogic.h"
#include "engine/procedurehrgderiver.h"
#include "modes/modeprocessorbase.h"
#include "modes/nac/outpatienthrgdecision.h"
#include "modes/nac/palliativeunbundling.h"
#include "modes/nac/procedureunbundling.h"
#include "records/episodevalidator.h"
#include "refdata/codelists.h"

namespace hrg {

class Episode;

// Non-admitted (outpatient) consultations: one HRG per attendance with the
// flag that says how it was found, plus unbundled HRGs for procedures of the
// unbundling categories and for specialist palliative care.
//
// Init binds the mode to the reference data (pointers valid until the next
// ReferenceData::Load). Until an Init has succeeded (never run, or the last
// one failed), Process groups nothing: it files the free-text error "NAC
// Processor has not been initalised" on the spell and returns false. Process
// is const and keeps every per-request value on its own stack or in the Spell.
class NACProcessor : public ModeProcessorBase {
 public:
  NACProcessor();
  ~NACProcessor() override;
  // Holds pointers into the reference data and is owned by the Processor.
  NACProcessor(const NACProcessor&) = delete;
  NACProcessor& operator=(const NACProcessor&) = delete;

  const char* GetName() const override { return "NAC"; }
  const char* GetDescription() const override { return "Non-Admitted Consultations (NAC)"; }
  std::span<const Requirement> requirements() const override;
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  int GetMaxEpisodes() const override { return 1; }
  bool GetHideSpellOutput() const override { return true; }

 private:
  // Everything Init binds, built afresh by each Init; the components point at
  // the qualifier lists and the code delete logic beside them.
  struct Bindings {
    explicit Bindings(const ReferenceData& data);
    // Binds the components in their order; false at the first that fails.
    bool Bind(const ReferenceData& data);
    EpisodeValidator validator;
    QualifierLists qualifiers;
    CodeDeleteLogic codeDeleteLogic;
    CombinationLogic combinationLogic;
    ProcedureUnbundling procedureUnbundling;
    PalliativeUnbundling palliativeUnbundling;
    ProcedureHrgDeriver procedureDerivation;
    OutpatientHrgDecision outpatientDecision;
  };

  // Upper-casing and validation; the validation result.
  bool PrepareAttendance(Episode& attendance) const;
  // Groups one attendance; false when it makes the spell unsuccessful.
  bool GroupAttendance(Episode& attendance) const;

  std::unique_ptr<const Bindings> bindings_;  // null until an Init succeeds
};

}  // namespace hrg
