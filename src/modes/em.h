#pragma once

#include <memory>

#include "modes/modeprocessorbase.h"
#include "modes/patientgroupoverride.h"
#include "records/episodevalidator.h"
#include "refdata/codelists.h"
#include "refdata/triggers.h"

namespace hrg {

class Episode;

// Emergency medicine: one HRG per attendance from the investigation-treatment
// pair that yields the lowest HRG, possibly replaced by the patient group's.
//
// Init binds the mode to the reference data; the bindings stay valid until the
// next ReferenceData::Load and are kept only when Init succeeds (a failed
// Init leaves the mode unbound). Process is const, keeps its working state in
// the Spell and on its stack, and may run on many threads at once.
class EMProcessor : public ModeProcessorBase {
 public:
  EMProcessor() = default;
  // Holds pointers into the reference data.
  EMProcessor(const EMProcessor&) = delete;
  EMProcessor& operator=(const EMProcessor&) = delete;

  const char* GetName() const override { return "EM"; }
  const char* GetDescription() const override { return "Emergency Medicine (EM)"; }
  std::span<const Requirement> requirements() const override;
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  int GetMaxEpisodes() const override { return 1; }
  bool GetHideSpellOutput() const override { return true; }

 private:
  bool PrepareEpisode(Episode& episode) const;
  void SearchCombinations(Episode& episode, Spell& spell) const;

  // Everything Init binds, built afresh by each Init; the override points at
  // the qualifier lists beside it.
  struct Bindings {
    explicit Bindings(const ReferenceData& data);
    bool Bind(const ReferenceData& data);
    const TriggerValueMap* combinationTable = nullptr;
    EpisodeValidator validator;
    QualifierLists qualifiers;
    PatientGroupOverride patientGroupOverride;
  };
  std::unique_ptr<const Bindings> bindings_;  // null until an Init succeeds
};

}  // namespace hrg
