#pragma once

#include <memory>

#include "modes/modeprocessorbase.h"
#include "records/episodevalidator.h"
#include "refdata/codelists.h"
#include "refdata/triggers.h"

namespace hrg {

class Episode;

// Renal dialysis: one HRG per dialysis record from its modality, decided by
// the rules of setting "Renal"; an entry flagged "UZ14" is the renal error.
//
// Init binds the mode to the reference data; the bindings stay valid until the
// next ReferenceData::Load and are kept only when Init succeeds (a failed
// Init leaves the mode unbound). Process is const, keeps its working state in
// the Spell and on its stack, and may run on many threads at once.
class RenalProcessor : public ModeProcessorBase {
 public:
  RenalProcessor() = default;
  // Owns its validator and binds into the reference data.
  RenalProcessor(const RenalProcessor&) = delete;
  RenalProcessor& operator=(const RenalProcessor&) = delete;

  const char* GetName() const override { return "NRD"; }
  const char* GetDescription() const override { return "National Renal Dataset (NRD)"; }
  std::span<const Requirement> requirements() const override;
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  int GetMaxEpisodes() const override { return 1; }
  bool GetHideSpellOutput() const override { return true; }

 private:
  bool PrepareEpisode(Episode& episode) const;
  // Runs the modality's trigger search; clears `grouped` on the renal error.
  void GroupModality(Episode& episode, bool& grouped) const;

  // Everything Init binds, built afresh by each Init.
  struct Bindings {
    explicit Bindings(const ReferenceData& data);
    bool Bind(const ReferenceData& data);
    EpisodeValidator validator;
    QualifierLists qualifiers;
    const TriggerValueMap* modalityTable = nullptr;
  };
  std::unique_ptr<const Bindings> bindings_;  // null until an Init succeeds
};

}  // namespace hrg
