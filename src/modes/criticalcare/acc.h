#pragma once

#include <memory>

#include "modes/criticalcare/unitfunctionlookup.h"
#include "modes/modeprocessorbase.h"
#include "records/episodevalidator.h"
#include "refdata/codelists.h"

namespace hrg {

class Episode;

// Adult critical care: one HRG per critical care period from its unit
// function, the period's length in calendar days, and a consistency flag for
// the support-day counts.
//
// Init binds the mode to the reference data; the bindings stay valid until the
// next ReferenceData::Load and are kept only when Init succeeds (a failed
// Init leaves the mode unbound). Process is const, keeps its working state in
// the Spell and on its stack, and may run on many threads at once.
class ACCProcessor : public ModeProcessorBase {
 public:
  ACCProcessor() = default;
  // Holds pointers into the reference data.
  ACCProcessor(const ACCProcessor&) = delete;
  ACCProcessor& operator=(const ACCProcessor&) = delete;

  const char* GetName() const override { return "ACC"; }
  const char* GetDescription() const override { return "Adult Critical Care (ACC)"; }
  std::span<const Requirement> requirements() const override;
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  int GetMaxEpisodes() const override { return 1; }
  bool GetHideSpellOutput() const override { return true; }

 private:
  // Everything Init binds, built afresh by each Init; the lookup points at the
  // qualifier lists beside it.
  struct Bindings {
    explicit Bindings(const ReferenceData& data);
    bool Bind(const ReferenceData& data);
    EpisodeValidator validator;
    QualifierLists qualifiers;
    UnitFunctionLookup unitFunctionLookup;
  };
  std::unique_ptr<const Bindings> bindings_;  // null until an Init succeeds
};

}  // namespace hrg
