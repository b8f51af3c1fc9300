#include "modes/apc/apcprocessor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

bool IsEpisodeCodingError(const ErrorEntry& error) {
  return std::find(std::begin(kEpisodeCodingErrors), std::end(kEpisodeCodingErrors),
                   error.messageId) != std::end(kEpisodeCodingErrors);
}

// Joins the episodes' "Procedure" lists into the spell's, pairing each
// element with its episode in procedureEpisodes, and their "ProcedureOld"
// lists into the spell's. Returns whether every episode succeeded.
bool JoinEpisodeProcedures(Spell& spell) {
  // The spell's "Procedure" list is paired by position with
  // procedureEpisodes; lists the request supplied for the spell would break
  // that pairing, so they are discarded and both lists built afresh.
  spell.eraseArrayItem(kItemProcedure);
  spell.eraseArrayItem(kItemProcedureOld);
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
  oldProcedures.reserve(oldRoom);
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

bool APCProcessor::Process(Spell& spell) const {
  bool allEpisodesOk = true;
  // Each episode's index lines are asked for while the episode before it is
  // grouped (see GroupEpisode); the first episode's here.
  if (!spell.episodes.empty()) codePrefetcher_.Prefetch(spell.episodes.front());
  for (size_t i = 0; i < spell.episodes.size(); ++i) {
    // The ranks the spell step reads arrive while the last episode is grouped.
    if (i > 0 && i + 1 == spell.episodes.size()) codePrefetcher_.PrefetchSpellRanks(spell);
    Episode& episode = spell.episodes[i];
    GroupEpisode(episode, i + 1 < spell.episodes.size() ? &spell.episodes[i + 1] : nullptr);
    allEpisodesOk = allEpisodesOk && episode.success;
  }
  if (spell.episodes.size() == 1) {
    CompleteSingleEpisodeSpell(spell);
  } else {
    GroupMultiEpisodeSpell(spell, allEpisodesOk);
  }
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

void APCProcessor::GroupEpisode(Episode& episode, const Episode* next) const {
  // The index lines of the episode's codes were asked for before it; once
  // they have arrived (after validation), the entries they lead to.
  const bool prepared = PrepareEpisode(episode);
  codePrefetcher_.PrefetchCombinationRules(episode);
  codePrefetcher_.PrefetchEntries(episode);
  episode.item(kItemSpellReportFlag) = kZero;
  episode.insertArrayItem(kItemProcedureOld, episode.arrayItem(kItemProcedure));

  std::string& epiDur = episode.item(kItemEpiDur);
  episode.item(kItemEpiDurValue) = epiDur;
  const std::string& criticalCareDays = episode.item(kItemCriticalcaredays);
  const std::string& rehabilitationDays = episode.item(kItemRehabilitationdays);
  const std::string& palliativeCareDays = episode.item(kItemSpcdays);
  const int64_t reducedDuration = std::max<int64_t>(
      0, ReadLenientInteger(epiDur) - ReadLenientInteger(criticalCareDays) -
             ReadLenientInteger(rehabilitationDays) - ReadLenientInteger(palliativeCareDays));
  epiDur = ToDecimal(reducedDuration);
  StringList& durations = episode.arrayItem(kItemEpiDurArray);
  durations.reserve(durations.size() + 4);
  durations.push_back(epiDur);
  durations.push_back(criticalCareDays);
  durations.push_back(rehabilitationDays);
  durations.push_back(palliativeCareDays.empty() ? std::string(kZero) : palliativeCareDays);
  std::string& reporting = episode.item(kItemReportingEpiDur);
  reporting = epiDur;
  const std::string* classpat = episode.findItem(kItemClasspat);
  if (reducedDuration == 0 && classpat && *classpat == kOne) reporting = kOne;

  // The order matters: combinations and unbundling thin "Procedure" before
  // the trauma, burns and procedure steps read it.
  BuildDiagnosisCC(episode);
  combinationLogic_.ApplyCombinations(episode);
  // The trigger values' entries asked for after validation have arrived:
  // the arrays they lead to, for the rules the steps below ask for.
  codePrefetcher_.PrefetchTriggerArrays(episode);
  procedureDeriver_.PrefetchArrays(episode);
  // Each trigger search has the rules of its value asked for a step or two
  // ahead (the procedure step's once unbundling has thinned the list).
  traumaDeriver_.Prefetch(episode);
  const bool unbundledOk = unbundledDeriver_.Apply(episode);
  procedureDeriver_.Prefetch(episode);
  palliativeCareDeriver_.Apply(episode);
  traumaDeriver_.Apply(episode);
  burnsDeriver_.Apply(episode);
  procedureDeriver_.Apply(episode);
  // Asked for two steps earlier, with the trauma step's, these two gained
  // nothing measurable.
  episodeClassification_.Prefetch(episode);
  diagnosisDeriver_.Prefetch(episode);
  globalExceptionDeriver_.Apply(episode);
  diagnosisDeriver_.Apply(episode);
  SelectHrg(episode);
  // The next episode's index lines, so that they arrive while this one ends.
  if (next != nullptr) codePrefetcher_.Prefetch(*next);
  episodeClassification_.Apply(episode);

  if (prepared && unbundledOk && episode.errors.empty()) {
    episode.success = true;
  } else {
    MarkUngrouped(episode);
    episode.success = false;
  }
}

bool APCProcessor::ValidateSpell(Spell& spell) const {
  if (!spellValidator_) return false;
  return ::hrg::ValidateSpell(*spellValidator_, spell);
}

void APCProcessor::CompleteSingleEpisodeSpell(Spell& spell) const {
  Episode& episode = spell.episodes.front();
  const bool spellOk = ValidateSpell(spell);
  spell.outputRecord = &episode;
  episode.item(kItemSpellReportFlag) = kOne;
  episode.insertItem(kItemEpiCount, kOne);
  std::string& criticalCareDays = episode.item(kItemCriticalcaredays);
  if (criticalCareDays.empty()) criticalCareDays = kZero;
  if (const StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
      diagnoses && !diagnoses->empty()) {
    episode.insertItem(kItemPDiag, diagnoses->front());
    if (diagnoses->size() >= 2) episode.insertItem(kItemSDiag, (*diagnoses)[1]);
  }
  if (episode.item(kItemHrg) != kUngroupedHrg) {
    const StringList& ssc = episode.arrayItem(kItemSsc);
    episode.arrayItem(kItemSpellSsc) = ssc;
  }
  episode.item(kItemPssclasspat) = episode.item(kItemClasspat);
  episode.item(kItemPssAge) = episode.item(kItemAge);
  episode.item(kItemSpellReportingEpiDur) = episode.item(kItemReportingEpiDur);
  episode.item(kItemSpellEpiDurValue) = episode.item(kItemEpiDurValue);
  if (!spellOk) MarkUngrouped(episode);
  DeriveProfileTypes(episode);
  episode.success = episode.item(kItemHrg) != kUngroupedHrg;
  // The response's spell-level "Success" is read from the spell's own flag:
  // a correctly grouped single-episode spell must not report false there, so
  // the spell follows its only episode.
  spell.success = episode.success;
}

void APCProcessor::GroupMultiEpisodeSpell(Spell& spell, bool allEpisodesOk) const {
  spell.insertItem(kItemEpiCount, ToDecimal(static_cast<int64_t>(spell.episodes.size())));
  const bool spellOk = ValidateSpell(spell);
  bool keepGoing = spellOk;

  if (!JoinEpisodeProcedures(spell)) keepGoing = false;

  combinationLogic_.ApplyCombinations(spell);
  spellAggregator_.Apply(spell);
  BuildDiagnosisCC(spell);
  if (!spell.episodes.empty() && spell.episodes.front().findItem(kItemTraumaHrg)) {
    traumaDeriver_.Apply(spell);
  }
  burnsDeriver_.Apply(spell);
  procedureDeriver_.Apply(spell);
  globalExceptionDeriver_.Apply(spell);
  diagnosisDeriver_.Apply(spell);
  SelectHrg(spell);
  spellClassification_.ApplySpell(spell);

  std::erase_if(spell.errors, IsEpisodeCodingError);
  DeriveProfileTypes(spell);
  if (!keepGoing || !allEpisodesOk) MarkUngrouped(spell);
  if (spell.item(kItemHrg) != kUngroupedHrg) {
    const StringList& ssc = spell.arrayItem(kItemSsc);
    spell.arrayItem(kItemSpellSsc) = ssc;
  }
  // "Procedure" and "ProcedureOld" stay as the steps left them rather than
  // exchanging contents: "Procedure" shows what the grouping used,
  // "ProcedureOld" what was sent.
  spell.success = spell.item(kItemHrg) != kUngroupedHrg;
}

}  // namespace hrg
