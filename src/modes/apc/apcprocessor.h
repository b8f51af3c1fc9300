#pragma once

#include <memory>

#include "engine/codedeletelogic.h"
#include "engine/diagnosishrgderiver.h"
#include "engine/procedurehrgderiver.h"
#include "modes/apc/burnshrgderiver.h"
#include "modes/apc/codeprefetcher.h"
#include "modes/apc/globalexceptionderiver.h"
#include "modes/apc/palliativecarederiver.h"
#include "modes/apc/pbcderiver.h"
#include "modes/apc/spellaggregator.h"
#include "modes/apc/spellvalidator.h"
#include "modes/apc/traumahrgderiver.h"
#include "modes/apc/unbundledhrgderiver.h"
#include "modes/modeprocessorbase.h"
#include "records/datarecord.h"
#include "records/episodevalidator.h"
#include "refdata/codelists.h"

namespace hrg {

// What the admitted patient care mode binds to the reference data: its
// validators and derivation components, unbound when default-constructed.
// The components point at the code delete logic and the qualifier lists of
// the same set, which are held on the heap so that moving the whole set keeps
// those pointers valid. The members are named as the processor's own: it
// holds the set as its private base.
struct ApcComponents {
  // Binds every component to `data` in the order of the mode's declaration;
  // false at the first that fails.
  bool Bind(const ReferenceData& data);

  std::unique_ptr<EpisodeValidator> episodeValidator_;
  std::unique_ptr<SpellValidator> spellValidator_;
  std::unique_ptr<CodeDeleteLogic> codeDeleteLogic_ = std::make_unique<CodeDeleteLogic>();
  CombinationLogic combinationLogic_;
  UnbundledHrgDeriver unbundledDeriver_;
  PalliativeCareDeriver palliativeCareDeriver_;
  ProcedureHrgDeriver procedureDeriver_;
  std::unique_ptr<QualifierLists> qualifierLists_ = std::make_unique<QualifierLists>();
  TraumaHrgDeriver traumaDeriver_;
  BurnsHrgDeriver burnsDeriver_;
  GlobalExceptionDeriver globalExceptionDeriver_;
  DiagnosisHrgDeriver diagnosisDeriver_;
  PbcDeriver episodeClassification_;
  PbcDeriver spellClassification_;
  SpellAggregator spellAggregator_;
  CodePrefetcher codePrefetcher_;
};

// The admitted patient care mode ("APC"). Init binds its components afresh,
// in a fixed order, stopping at the first table entry that is missing: the
// components bound before it keep their new bindings, the others stay
// unbound; the field lists are filled only when every component bound, and
// the reason of a failure is the first missing entry of the declaration. Process groups every episode through
// a fixed pipeline, chooses one HRG per record by precedence, and then groups
// the spell: on its only episode, or on a spell record merged from all of
// them. Process keeps every working value in the Spell or on its stack, so
// it may run on many threads at once; Init must not overlap it.
class APCProcessor : public ModeProcessorBase, private ApcComponents {
 public:
  APCProcessor() = default;
  // Holds pointers into the reference data.
  APCProcessor(const APCProcessor&) = delete;
  APCProcessor& operator=(const APCProcessor&) = delete;

  const char* GetName() const override { return "APC"; }
  const char* GetDescription() const override { return "Admitted Patient Care (APC)"; }
  std::span<const Requirement> requirements() const override;
  bool Init(const ReferenceData& data) override;
  bool Process(Spell& spell) const override;
  int GetMaxEpisodes() const override { return static_cast<int>(kMaxSpellEpisodes); }
  bool GetHideSpellOutput() const override { return false; }

  // Upper-cases the codes and validates the episode's input items; true when
  // every input check passed.
  bool PrepareEpisode(Episode& episode) const;

  // Chooses "HRG" and "GroupingMethodFlag" from the candidate HRGs: trauma,
  // burns, procedure, global exception, diagnosis; a record with errors, or
  // with a chapter U candidate, keeps its "HRG" or gets "UZ01Z".
  static void SelectHrg(DataRecord& record);

 private:
  // The episode pipeline and the spell grouping, as tables of steps
  // (apcprocessor.cpp).
  struct Steps;

  // Runs the episode pipeline on the spell's episode at `index`.
  void GroupEpisode(Spell& spell, size_t index) const;
  bool ValidateSpell(Spell& spell) const;
};

}  // namespace hrg
