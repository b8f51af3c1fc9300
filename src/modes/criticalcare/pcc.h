#pragma once

#include <memory>

#include "modes/criticalcare/criticalcareactivitygrouping.h"
#include "modes/modeprocessorbase.h"
#include "records/episodevalidator.h"
#include "refdata/codelists.h"

namespace hrg {

class Episode;

// Paediatric critical care: one episode per critical care day. Each valid day
// is grouped by its dominant activity code in two stages; across the days of
// a spell only seven days may keep activity code "13", and long runs of
// "XB06Z" days on "52" or "53" are regrouped as "57" or "58".
//
// Init binds the mode to the reference data (pointers valid until the next
// ReferenceData::Load). Until an Init has succeeded, Process groups nothing:
// it files the free-text error "PCC Processor has not been initialised" on the
// spell and returns false. Process is const and keeps every per-request value,
// the spell-scoped counters included, on its own stack.
class PCCProcessor : public ModeProcessorBase {
 public:
  PCCProcessor();
  ~PCCProcessor() override;
  // Holds pointers into the reference data and is owned by the Processor.
  PCCProcessor(const PCCProcessor&) = delete;
  PCCProcessor& operator=(const PCCProcessor&) = delete;

  const char* GetName() const override { return "PCC"; }
  const char* GetDescription() const override { return "Paediatric Critical Care (PCC)"; }
  std::span<const Requirement> requirements() const override;
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  int GetMaxEpisodes() const override { return 99; }
  bool GetHideSpellOutput() const override { return true; }

 private:
  // Date checks, upper-casing and validation; the day's validity.
  bool PrepareDay(Episode& day) const;

  std::unique_ptr<const CriticalCareDayBindings> bindings_;  // null until an Init succeeds
};

}  // namespace hrg
