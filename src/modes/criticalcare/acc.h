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
// next ReferenceData::Load, and every Init drops them before binding anew.
// Process is const, keeps its working state in the Spell and on its stack,
// and may run on many threads at once.
class ACCProcessor : public ModeProcessorBase {
 public:
  ACCProcessor() = default;
  // Holds pointers into its own qualifier lists (through the lookup).
  ACCProcessor(const ACCProcessor&) = delete;
  ACCProcessor& operator=(const ACCProcessor&) = delete;

  const char* GetName() const override { return "ACC"; }
  const char* GetDescription() const override { return "Adult Critical Care (ACC)"; }
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  int GetMaxEpisodes() const override { return 1; }
  bool GetHideSpellOutput() const override { return true; }

 private:
  std::unique_ptr<EpisodeValidator> validator_;
  QualifierLists qualifiers_;
  UnitFunctionLookup unitFunctionLookup_;
};

}  // namespace hrg
