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
// next ReferenceData::Load, and every Init drops them before binding anew.
// Process is const, keeps its working state in the Spell and on its stack,
// and may run on many threads at once.
class EMProcessor : public ModeProcessorBase {
 public:
  EMProcessor() = default;
  // Holds pointers into its own qualifier lists (through the override).
  EMProcessor(const EMProcessor&) = delete;
  EMProcessor& operator=(const EMProcessor&) = delete;

  const char* GetName() const override { return "EM"; }
  const char* GetDescription() const override { return "Emergency Medicine (EM)"; }
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  int GetMaxEpisodes() const override { return 1; }
  bool GetHideSpellOutput() const override { return true; }

 private:
  bool PrepareEpisode(Episode& episode) const;
  void SearchCombinations(Episode& episode, Spell& spell) const;

  const TriggerValueMap* combinationTable_ = nullptr;
  std::unique_ptr<EpisodeValidator> validator_;
  QualifierLists qualifiers_;
  PatientGroupOverride patientGroupOverride_;
};

}  // namespace hrg
