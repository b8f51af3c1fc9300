#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "modes/criticalcare/criticalcareactivitygrouping.h"
#include "modes/modeprocessorbase.h"
#include "records/episodevalidator.h"
#include "refdata/codelists.h"

namespace hrg {

class Episode;

// Neonatal critical care: one episode per critical care day. Each day gets a
// birth-weight band; each valid day gains activity codes derived from its
// gestation, age, weight band, discharge and unit function, and is grouped by
// its dominant activity code in one stage. The spell succeeds unless the
// spell itself carries errors.
//
// Init binds the mode to the reference data (pointers valid until the next
// ReferenceData::Load). Until an Init has succeeded, Process groups nothing:
// it files the free-text error "NCC Processor has not been initialised" on the
// spell and returns false. Process is const and keeps every per-request value on
// its own stack.
class NCCProcessor : public ModeProcessorBase {
 public:
  NCCProcessor();
  ~NCCProcessor() override;
  // Holds pointers into the reference data and is owned by the Processor.
  NCCProcessor(const NCCProcessor&) = delete;
  NCCProcessor& operator=(const NCCProcessor&) = delete;

  const char* GetName() const override { return "NCC"; }
  const char* GetDescription() const override { return "Neonatal Critical Care (NCC)"; }
  std::span<const Requirement> requirements() const override;
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  int GetMaxEpisodes() const override { return 99; }
  bool GetHideSpellOutput() const override { return true; }

 private:
  void GroupValidDay(Episode& day) const;
  void GroupByDominantActivity(Episode& day) const;

  std::unique_ptr<const CriticalCareDayBindings> bindings_;  // null until an Init succeeds
};

// The birth-weight band of a weight in kilograms: "0001_2000" above 0 up to
// 2.0, "2001_9999" above 2.0 below 10.0; nothing for a text that is not at
// most three digits, an optional full stop and at most three digits, that
// holds no number, or whose number lies outside both bands. The number is
// read as single precision, independently of the process locale.
std::optional<std::string_view> WeightBand(std::string_view weight);

}  // namespace hrg
