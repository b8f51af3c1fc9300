#include "modes/apc/apcprocessor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/prefetch.h"
#include "modes/apc/apcsteps.h"
#include "modes/apc/apctexts.h"
#include "modes/apc/classification.h"
#include "records/itemnames.h"
#include "records/text.h"
#include "refdata/referencedata.h"

namespace hrg {
namespace {

using namespace apc;

// The input checks of one episode, in the order they run.
constexpr ValidationRuleSpec kEpisodeRules[] = {
    {kItemAge, "Age", false, kZero},
    {kItemSex, "SEX"},
    {kItemAdmisorc, "ADMISORC"},
    {kItemAdmimeth, "ADMIMETH"},
    {kItemDisdest, "DISDEST"},
    {kItemDismeth, "DISMETH"},
    {kItemMainspef, "MAINSPEF"},
    {kItemTretspef, "TRETSPEF"},
    {kItemNeocare, "NEOCARE", true},
    {kItemDiagnosis, kValidationDiagnoses, true},
    {kItemProcedure, kValidationProcedures, true},
    {kItemEpiDur, "EpiDur", false, kZero, {}, kItemEpiDurV},
    {kItemClasspat, "CLASSPAT"},
    // The day counts must each be a valid duration.
    {kItemCriticalcaredays, "EpiDur", true, kZero},
    {kItemRehabilitationdays, "EpiDur", true, kZero},
    {kItemSpcdays, "EpiDur", true, kZero},
    {kItemId, "EPIORDER", true},
    {kItemProcodet, {}},
};

// Required of the reference data, although no grouping step reads it.
constexpr Requirement kAbpNeed = NeedTriggerKind(kSettingAbp, kKindHrg7);

// What Init binds, in the order of ApcComponents::Bind.
constexpr auto kAllRequirements = JoinRequirements(
    ValidationNeeds<CountListed(kEpisodeRules)>(kEpisodeRules), kQualifierListNeeds,
    CodeDeleteLogic::kRequirements, CombinationLogic::kRequirements,
    UnbundledHrgDeriver::kRequirements, PalliativeCareDeriver::kRequirements,
    BurnsHrgDeriver::kRequirements, TraumaHrgDeriver::kRequirements,
    ProcedureHrgDeriver::kRequirements, GlobalExceptionDeriver::kRequirements,
    DiagnosisHrgDeriver::kRequirements, PbcDeriver::kRequirements, SpellAggregator::kRequirements,
    std::array{kAbpNeed}, PbcDeriver::kRequirements);
constexpr auto kRequirements =
    DistinctRequirements<CountDistinct(kAllRequirements)>(kAllRequirements);

// Items whose value must not change from episode to episode.
constexpr std::string_view kConsistentFields[] = {kItemSex, kItemClasspat, kItemAdmimeth,
                                                  kItemAdmisorc};

constexpr std::string_view kInputEpisodeFields[] = {kItemProcodet,
                                                    kItemAge,
                                                    kItemSex,
                                                    kItemClasspat,
                                                    kItemAdmisorc,
                                                    kItemAdmimeth,
                                                    kItemDisdest,
                                                    kItemDismeth,
                                                    kItemEpiDur,
                                                    kItemMainspef,
                                                    kItemNeocare,
                                                    kItemTretspef,
                                                    kItemDiagnosis,
                                                    kItemProcedure,
                                                    kItemCriticalcaredays,
                                                    kItemRehabilitationdays,
                                                    kItemSpcdays};
constexpr std::string_view kOutputSpellFields[] = {
    kItemHrg,   kItemGroupingMethodFlag, kItemDgvp,     kItemPDiag,
    kItemSDiag, kItemEpiCount,           kItemEpiDur,   kItemCriticalcaredays,
    kItemPbc,   kItemUnbundledHrg,       kItemSpellSsc, kItemBp};
constexpr std::string_view kOutputEpisodeFields[] = {
    kItemHrg,    kItemGroupingMethodFlag, kItemDgvp,         kItemPbc,
    kItemEpiDur, kItemSpellReportFlag,    kItemUnbundledHrg, kItemSsc};

// Coding errors that the spell-level derivations raise again for codes the
// episodes already reported; they are kept on the episodes only.
constexpr int kEpisodeCodingErrors[] = {
    kMsgUz01InvalidPrimaryDiagnosis,   kMsgUz02PoorlyCodedPrimaryDiagnosis,
    kMsgUz05InvalidProcedure,          kMsgUz06PoorlyCodedProcedure,
    kMsgUz03DiagnosisConflictsWithAge, kMsgUz04DiagnosisConflictsWithSite};

struct Candidate {
  std::string_view item;
  std::string_view flag;
};

// The candidate HRGs in order of precedence.
constexpr Candidate kCandidates[] = {{kItemTraumaHrg, kFlagTrauma},
                                     {kItemBurnHrg, kFlagBurns},
                                     {kItemProcHrg, kFlagProcedure},
                                     {kItemExceptHrg, kFlagException},
                                     {kItemDiagHrg, kFlagDiagnosis}};

void MarkUngrouped(DataRecord& record) {
  record.item(kItemHrg) = kUngroupedHrg;
  record.item(kItemGroupingMethodFlag) = kFlagNotGrouped;
}

void UpperCaseAll(StringList& codes) {
  for (std::string& code : codes) ToUpperAscii(code);
}

bool IsChapterU(std::string_view hrg) { return !hrg.empty() && hrg.front() == kChapterU; }

// The candidates' values, in order of precedence (empty when absent).
std::array<std::string_view, std::size(kCandidates)> CandidateValues(const DataRecord& record) {
  std::array<std::string_view, std::size(kCandidates)> values;
  for (size_t i = 0; i < values.size(); ++i) values[i] = record.itemOrEmpty(kCandidates[i].item);
  return values;
}

// A chapter U value among the candidates blocks every assignment; otherwise
// the first candidate with a value is assigned.
void AssignFirstCandidate(DataRecord& record) {
  const auto values = CandidateValues(record);
  if (std::any_of(values.begin(), values.end(), IsChapterU)) return;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].empty()) continue;
    record.item(kItemHrg) = values[i];
    record.item(kItemGroupingMethodFlag) = kCandidates[i].flag;
    return;
  }
}

// A grouped record's "SSC" list becomes its "SpellSSC" (both accessed).
void CopySpellSsc(DataRecord& record) {
  if (record.item(kItemHrg) == kUngroupedHrg) return;
  const StringList& ssc = record.arrayItem(kItemSsc);
  record.arrayItem(kItemSpellSsc) = ssc;
}

bool IsEpisodeCodingError(const ErrorEntry& error) {
  return std::find(std::begin(kEpisodeCodingErrors), std::end(kEpisodeCodingErrors),
                   error.messageId) != std::end(kEpisodeCodingErrors);
}

// Joins the episodes' "Procedure" lists into the spell's, pairing each
// element with its episode in procedureEpisodes, and appends their
// "ProcedureOld" lists to the spell's. Returns whether every episode
// succeeded.
bool JoinEpisodeProcedures(Spell& spell) {
  // The spell's "Procedure" list is paired by position with
  // procedureEpisodes; a list the request supplied for the spell would break
  // that pairing, so it is discarded and both built afresh. A "ProcedureOld"
  // list the request supplied is kept and extended.
  spell.eraseArrayItem(kItemProcedure);
  spell.procedureEpisodes.clear();
  StringList& procedures = spell.arrayItem(kItemProcedure);
  StringList& oldProcedures = spell.arrayItem(kItemProcedureOld);
  // Room for every code and separator, so that the lists are not regrown.
  size_t room = spell.episodes.size();
  size_t oldRoom = 0;
  for (const Episode& episode : spell.episodes) {
    if (const StringList* codes = episode.findArrayItem(kItemProcedure)) room += codes->size();
    if (const StringList* old = episode.findArrayItem(kItemProcedureOld)) oldRoom += old->size();
  }
  procedures.reserve(room);
  spell.procedureEpisodes.reserve(room);
  oldProcedures.reserve(oldProcedures.size() + oldRoom);
  bool allSucceeded = true;
  for (size_t i = 0; i < spell.episodes.size(); ++i) {
    Episode& episode = spell.episodes[i];
    if (!episode.success) allSucceeded = false;
    auto append = [&spell, &procedures, &episode](std::string_view code) {
      procedures.emplace_back(code);
      spell.procedureEpisodes.push_back(&episode);
    };
    // A run of blanks becomes one blank; blanks at the end are dropped.
    bool blankPassed = false;
    if (const StringList* codes = episode.findArrayItem(kItemProcedure)) {
      for (const std::string& code : *codes) {
        if (code.empty()) {
          blankPassed = true;
          continue;
        }
        if (blankPassed) append({});
        blankPassed = false;
        append(code);
      }
    }
    if (i + 1 < spell.episodes.size()) append(kEpisodeSeparator);
    if (const StringList* old = episode.findArrayItem(kItemProcedureOld)) {
      oldProcedures.insert(oldProcedures.end(), old->begin(), old->end());
    }
  }
  return allSucceeded;
}

// The working state of one episode's grouping, carried from step to step.
struct EpisodeWork {
  Episode& episode;
  bool prepared = false;     // every input check passed
  bool unbundledOk = false;  // no unbundled "UZ01Z"
  int64_t reducedDuration = 0;

  DataRecord& record() { return episode; }
};

// The same for the spell's.
struct SpellWork {
  Spell& spell;
  bool allEpisodesOk = true;      // every episode's pipeline ended in success
  bool spellOk = false;           // the spell validated
  bool episodesSucceeded = true;  // every episode's success, read as the procedures are joined

  // The spell record, which the derivations of a spell of several episodes
  // run on.
  DataRecord& record() { return spell; }
};

// One step of a table: which step it is (what names it and keys the
// schedule) and what it does.
template <typename Step, typename Work>
struct StepEntry {
  Step step;
  void (*run)(const APCProcessor& mode, Work& work);
};
using EpisodeStepEntry = StepEntry<EpisodeStep, EpisodeWork>;
using SpellStepEntry = StepEntry<SpellStep, SpellWork>;

// Runs the steps in order. `before(step)` runs ahead of each: the hook where
// a schedule beside the steps attaches (the look-ahead loads of the episode
// pipeline).
template <typename Step, typename Work, size_t N, typename Before>
void RunSteps(const APCProcessor& mode, const StepEntry<Step, Work> (&steps)[N], Work& work,
              Before&& before) {
  for (const StepEntry<Step, Work>& entry : steps) {
    before(entry.step);
    entry.run(mode, work);
  }
}

constexpr auto NoPlan = [](auto) {};

// Whether the table lists the steps in the order of their enumeration, from
// the first.
template <typename Step, typename Work, size_t N>
constexpr bool InStepOrder(const StepEntry<Step, Work> (&steps)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (static_cast<size_t>(steps[i].step) != i) return false;
  }
  return true;
}

}  // namespace

bool ApcComponents::Bind(const ReferenceData& data) {
  // A rule whose validation list is missing is simply left out.
  episodeValidator_ = std::make_unique<EpisodeValidator>(&data.validationLists);
  episodeValidator_->addRules(kEpisodeRules);
  spellValidator_ = std::make_unique<SpellValidator>(&data.validationLists);
  spellValidator_->addRule(kItemId, {}, 0);
  spellValidator_->consistentFields.assign(std::begin(kConsistentFields),
                                           std::end(kConsistentFields));

  const QualifierLists& qualifiers = *qualifierLists_;
  const CodeDeleteLogic& codeDeleteLogic = *codeDeleteLogic_;
  if (!BuildQualifierLists(*qualifierLists_, data)) return false;
  if (!codeDeleteLogic_->Init(data)) return false;
  if (!combinationLogic_.Init(codeDeleteLogic, qualifiers, data)) return false;
  if (!unbundledDeriver_.Init(codeDeleteLogic, qualifiers, data)) return false;
  if (!palliativeCareDeriver_.Init(codeDeleteLogic, qualifiers, data)) return false;
  if (!burnsDeriver_.Init(qualifiers, data)) return false;
  if (!traumaDeriver_.Init(qualifiers, data)) return false;
  if (!procedureDeriver_.Init(qualifiers, data)) return false;
  if (!globalExceptionDeriver_.Init(qualifiers, data)) return false;
  if (!diagnosisDeriver_.Init(qualifiers, data)) return false;
  if (!episodeClassification_.Init(qualifiers, data)) return false;
  if (!spellAggregator_.Init(data)) return false;
  if (!FindTriggerKind(data, kAbpNeed)) return false;
  if (!spellClassification_.Init(qualifiers, data)) return false;
  codePrefetcher_.Init(data, qualifiers, unbundledDeriver_.categoryCodeLines());
  return true;
}

std::span<const Requirement> APCProcessor::requirements() const { return kRequirements; }

bool APCProcessor::Init(const ReferenceData& data) {
  // The components bind in order and the first that fails stops the binding.
  // Those bound before it stay bound, to the new tables; the later ones stay
  // unbound and derive nothing. Either way nothing keeps pointing into an
  // earlier load's tables, and the field lists change only on success.
  ApcComponents fresh;
  const bool bound = fresh.Bind(data);
  static_cast<ApcComponents&>(*this) = std::move(fresh);
  if (!CheckRequirements(data)) return false;
  if (!bound) return FailUndeclared();
  SetFieldLists({.inputEpisode = ToFieldList(kInputEpisodeFields),
                 .outputSpell = ToFieldList(kOutputSpellFields),
                 .outputEpisode = ToFieldList(kOutputEpisodeFields)});
  return true;
}

bool APCProcessor::PrepareEpisode(Episode& episode) const {
  if (!episodeValidator_) return false;
  bool ok = true;
  const std::string* id = episode.findItem(kItemId);
  if (!id || id->empty()) {
    episode.addError(ErrorEntry::Plain(kItemId, {}, kMsgBlank, kSectionEpisode));
    ok = false;
  }
  StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
  if (diagnoses && !diagnoses->empty() && !diagnoses->front().empty()) {
    UpperCaseAll(*diagnoses);
  } else {
    episode.arrayItem(kItemDiagnosis);
    episode.addError(ErrorEntry::AtPosition(kItemDiagnosis, {}, 0, kMsgBlank, kSectionEpisode));
    ok = false;
  }
  if (StringList* procedures = episode.findArrayItem(kItemProcedure)) {
    UpperCaseAll(*procedures);
  } else {
    episode.arrayItem(kItemProcedure);
  }
  const bool valid = episodeValidator_->Validate(episode);
  return ok && valid;
}

void APCProcessor::SelectHrg(DataRecord& record) {
  if (record.errors.empty()) AssignFirstCandidate(record);
  const std::string* hrg = record.findItem(kItemHrg);
  if (!hrg || hrg->empty()) MarkUngrouped(record);
}

// The steps of the episode pipeline and of the spell grouping, each a
// function of the mode and the record's working state, and the tables that
// run them in order.
struct APCProcessor::Steps {
  using Mode = APCProcessor;

  // --- The episode pipeline ---

  static void Validation(const Mode& mode, EpisodeWork& work) {
    work.prepared = mode.PrepareEpisode(work.episode);
  }
  static void SpellReportFlag(const Mode&, EpisodeWork& work) {
    work.episode.item(kItemSpellReportFlag) = kZero;
  }
  // A "ProcedureOld" from the request stays.
  static void ProcedureCopy(const Mode&, EpisodeWork& work) {
    work.episode.insertArrayItem(kItemProcedureOld, work.episode.arrayItem(kItemProcedure));
  }
  static void Duration(const Mode&, EpisodeWork& work) {
    const std::string& epiDur = work.episode.item(kItemEpiDur);
    work.episode.item(kItemEpiDurValue) = epiDur;
  }
  static void ReducedDuration(const Mode&, EpisodeWork& work) {
    Episode& episode = work.episode;
    std::string& epiDur = episode.item(kItemEpiDur);
    const std::string& criticalCareDays = episode.item(kItemCriticalcaredays);
    const std::string& rehabilitationDays = episode.item(kItemRehabilitationdays);
    const std::string& palliativeCareDays = episode.item(kItemSpcdays);
    work.reducedDuration = std::max<int64_t>(
        0, ReadLenientInteger(epiDur) - ReadLenientInteger(criticalCareDays) -
               ReadLenientInteger(rehabilitationDays) - ReadLenientInteger(palliativeCareDays));
    epiDur = ToDecimal(work.reducedDuration);
  }
  // An empty day count is kept as an empty element, but for palliative care.
  static void DurationArray(const Mode&, EpisodeWork& work) {
    Episode& episode = work.episode;
    const std::string& palliativeCareDays = episode.item(kItemSpcdays);
    StringList& durations = episode.arrayItem(kItemEpiDurArray);
    durations.reserve(durations.size() + 4);
    durations.push_back(episode.item(kItemEpiDur));
    durations.push_back(episode.item(kItemCriticalcaredays));
    durations.push_back(episode.item(kItemRehabilitationdays));
    durations.push_back(palliativeCareDays.empty() ? std::string(kZero) : palliativeCareDays);
  }
  // An ordinary admission of no reduced duration reports one day.
  static void ReportingDuration(const Mode&, EpisodeWork& work) {
    Episode& episode = work.episode;
    const std::string& epiDur = episode.item(kItemEpiDur);
    std::string& reporting = episode.item(kItemReportingEpiDur);
    reporting = epiDur;
    const std::string* classpat = episode.findItem(kItemClasspat);
    if (work.reducedDuration == 0 && classpat && *classpat == kOne) reporting = kOne;
  }
  // The templates run on episodes and again on a spell record.
  template <typename Work>
  static void DiagnosisCC(const Mode&, Work& work) {
    BuildDiagnosisCC(work.record());
  }
  template <typename Work>
  static void Combination(const Mode& mode, Work& work) {
    mode.combinationLogic_.ApplyCombinations(work.record());
  }
  static void Unbundling(const Mode& mode, EpisodeWork& work) {
    work.unbundledOk = mode.unbundledDeriver_.Apply(work.episode);
  }
  static void PalliativeCare(const Mode& mode, EpisodeWork& work) {
    mode.palliativeCareDeriver_.Apply(work.episode);
  }
  static void Trauma(const Mode& mode, EpisodeWork& work) {
    mode.traumaDeriver_.Apply(work.episode);
  }
  template <typename Work>
  static void Burns(const Mode& mode, Work& work) {
    mode.burnsDeriver_.Apply(work.record());
  }
  template <typename Work>
  static void ProcedureHrg(const Mode& mode, Work& work) {
    mode.procedureDeriver_.Apply(work.record());
  }
  template <typename Work>
  static void GlobalException(const Mode& mode, Work& work) {
    mode.globalExceptionDeriver_.Apply(work.record());
  }
  template <typename Work>
  static void DiagnosisHrg(const Mode& mode, Work& work) {
    mode.diagnosisDeriver_.Apply(work.record());
  }
  template <typename Work>
  static void HrgSelection(const Mode&, Work& work) {
    SelectHrg(work.record());
  }
  static void Pbc(const Mode& mode, EpisodeWork& work) {
    mode.episodeClassification_.Apply(work.episode);
  }
  static void FinalCheck(const Mode&, EpisodeWork& work) {
    Episode& episode = work.episode;
    episode.success = work.prepared && work.unbundledOk && episode.errors.empty();
    if (!episode.success) MarkUngrouped(episode);
  }

  // --- The spell grouping ---

  static void EpisodeCount(const Mode&, SpellWork& work) {
    work.spell.insertItem(kItemEpiCount,
                          ToDecimal(static_cast<int64_t>(work.spell.episodes.size())));
  }
  static void SpellValidation(const Mode& mode, SpellWork& work) {
    work.spellOk = mode.ValidateSpell(work.spell);
  }
  // A single episode stands for its spell.
  static void SpellItems(const Mode&, SpellWork& work) {
    Episode& episode = work.spell.episodes.front();
    work.spell.outputRecord = &episode;
    episode.item(kItemSpellReportFlag) = kOne;
    episode.insertItem(kItemEpiCount, kOne);
    std::string& criticalCareDays = episode.item(kItemCriticalcaredays);
    if (criticalCareDays.empty()) criticalCareDays = kZero;
    if (const StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
        diagnoses && !diagnoses->empty()) {
      episode.insertItem(kItemPDiag, diagnoses->front());
      if (diagnoses->size() >= 2) episode.insertItem(kItemSDiag, (*diagnoses)[1]);
    }
    CopySpellSsc(episode);
    episode.item(kItemPssclasspat) = episode.item(kItemClasspat);
    episode.item(kItemPssAge) = episode.item(kItemAge);
    episode.item(kItemSpellReportingEpiDur) = episode.item(kItemReportingEpiDur);
    episode.item(kItemSpellEpiDurValue) = episode.item(kItemEpiDurValue);
  }
  static void ProcedureJoin(const Mode&, SpellWork& work) {
    work.episodesSucceeded = JoinEpisodeProcedures(work.spell);
  }
  static void Aggregation(const Mode& mode, SpellWork& work) {
    mode.spellAggregator_.Apply(work.spell);
  }
  // Only for a spell whose first episode has a "TraumaHRG" item, empty or not.
  static void SpellTrauma(const Mode& mode, SpellWork& work) {
    const std::vector<Episode>& episodes = work.spell.episodes;
    if (!episodes.empty() && episodes.front().findItem(kItemTraumaHrg)) {
      mode.traumaDeriver_.Apply(work.spell);
    }
  }
  static void SpellPbc(const Mode& mode, SpellWork& work) {
    mode.spellClassification_.ApplySpell(work.spell);
  }
  // The episodes report their coding errors; the spell does not again.
  static void CodingErrorRemoval(const Mode&, SpellWork& work) {
    std::erase_if(work.spell.errors, IsEpisodeCodingError);
  }
  static void ProfileTypes(const Mode&, SpellWork& work) {
    DeriveProfileTypes(*work.spell.outputRecord);
  }
  static void SingleEpisodeFailureCheck(const Mode&, SpellWork& work) {
    if (!work.spellOk) MarkUngrouped(work.spell.episodes.front());
  }
  static void SpellFailureCheck(const Mode&, SpellWork& work) {
    if (!work.spellOk || !work.episodesSucceeded || !work.allEpisodesOk) MarkUngrouped(work.spell);
  }
  static void SpellSsc(const Mode&, SpellWork& work) { CopySpellSsc(work.spell); }
  // The response's spell-level "Success" is read from the spell's own flag:
  // a correctly grouped single-episode spell must not report false there, so
  // the spell follows its only episode.
  static void SingleEpisodeSuccess(const Mode&, SpellWork& work) {
    Episode& episode = work.spell.episodes.front();
    episode.success = episode.item(kItemHrg) != kUngroupedHrg;
    work.spell.success = episode.success;
  }
  // "Procedure" and "ProcedureOld" stay as the steps left them rather than
  // exchanging contents: "Procedure" shows what the grouping used,
  // "ProcedureOld" what was sent.
  static void SpellSuccess(const Mode&, SpellWork& work) {
    work.spell.success = work.spell.item(kItemHrg) != kUngroupedHrg;
  }

  // --- The tables ---

  // Every step runs for every episode; the order matters: combinations and
  // unbundling thin "Procedure" before the trauma, burns and procedure steps
  // read it, and every candidate HRG exists before the selection.
  static constexpr EpisodeStepEntry kEpisodePipeline[] = {
      {EpisodeStep::kValidation, Validation},
      {EpisodeStep::kSpellReportFlag, SpellReportFlag},
      {EpisodeStep::kProcedureCopy, ProcedureCopy},
      {EpisodeStep::kDuration, Duration},
      {EpisodeStep::kReducedDuration, ReducedDuration},
      {EpisodeStep::kDurationArray, DurationArray},
      {EpisodeStep::kReportingDuration, ReportingDuration},
      {EpisodeStep::kDiagnosisCC, DiagnosisCC<EpisodeWork>},
      {EpisodeStep::kCombination, Combination<EpisodeWork>},
      {EpisodeStep::kUnbundling, Unbundling},
      {EpisodeStep::kPalliativeCare, PalliativeCare},
      {EpisodeStep::kTrauma, Trauma},
      {EpisodeStep::kBurns, Burns<EpisodeWork>},
      {EpisodeStep::kProcedureHrg, ProcedureHrg<EpisodeWork>},
      {EpisodeStep::kGlobalException, GlobalException<EpisodeWork>},
      {EpisodeStep::kDiagnosisHrg, DiagnosisHrg<EpisodeWork>},
      {EpisodeStep::kHrgSelection, HrgSelection<EpisodeWork>},
      {EpisodeStep::kPbc, Pbc},
      {EpisodeStep::kFinalCheck, FinalCheck},
  };
  static_assert(std::size(kEpisodePipeline) == kEpisodeStepCount && InStepOrder(kEpisodePipeline));

  // A spell of one episode is completed on that episode.
  static constexpr SpellStepEntry kSingleEpisodeSpell[] = {
      {SpellStep::kSpellValidation, SpellValidation},
      {SpellStep::kSpellItems, SpellItems},
      {SpellStep::kFailureCheck, SingleEpisodeFailureCheck},
      {SpellStep::kProfileTypes, ProfileTypes},
      {SpellStep::kSuccess, SingleEpisodeSuccess},
  };

  // Any other spell is grouped on a spell record of its own. The derivations
  // run also when the spell is known to fail; their items are reported, and
  // the failure check then overrides "HRG".
  static constexpr SpellStepEntry kMultiEpisodeSpell[] = {
      {SpellStep::kEpisodeCount, EpisodeCount},
      {SpellStep::kSpellValidation, SpellValidation},
      {SpellStep::kProcedureJoin, ProcedureJoin},
      {SpellStep::kCombination, Combination<SpellWork>},
      {SpellStep::kAggregation, Aggregation},
      {SpellStep::kDiagnosisCC, DiagnosisCC<SpellWork>},
      {SpellStep::kTrauma, SpellTrauma},
      {SpellStep::kBurns, Burns<SpellWork>},
      {SpellStep::kProcedureHrg, ProcedureHrg<SpellWork>},
      {SpellStep::kGlobalException, GlobalException<SpellWork>},
      {SpellStep::kDiagnosisHrg, DiagnosisHrg<SpellWork>},
      {SpellStep::kHrgSelection, HrgSelection<SpellWork>},
      {SpellStep::kPbc, SpellPbc},
      {SpellStep::kCodingErrorRemoval, CodingErrorRemoval},
      {SpellStep::kProfileTypes, ProfileTypes},
      {SpellStep::kFailureCheck, SpellFailureCheck},
      {SpellStep::kSpellSsc, SpellSsc},
      {SpellStep::kSuccess, SpellSuccess},
  };
};

bool APCProcessor::Process(Spell& spell) const {
  bool allEpisodesOk = true;
  for (size_t i = 0; i < spell.episodes.size(); ++i) {
    GroupEpisode(spell, i);
    allEpisodesOk = allEpisodesOk && spell.episodes[i].success;
  }
  SpellWork work{.spell = spell, .allEpisodesOk = allEpisodesOk};
  if (spell.episodes.size() == 1) {
    RunSteps(*this, Steps::kSingleEpisodeSpell, work, NoPlan);
  } else {
    RunSteps(*this, Steps::kMultiEpisodeSpell, work, NoPlan);
  }
  return true;
}

void APCProcessor::GroupEpisode(Spell& spell, size_t index) const {
  EpisodeWork work{.episode = spell.episodes[index]};
  RunSteps(*this, Steps::kEpisodePipeline, work, [&](EpisodeStep step) {
    if constexpr (kPrefetchEnabled) codePrefetcher_.BeforeEpisodeStep(step, spell, index);
  });
}

bool APCProcessor::ValidateSpell(Spell& spell) const {
  if (!spellValidator_) return false;
  return ::hrg::ValidateSpell(*spellValidator_, spell);
}

}  // namespace hrg
