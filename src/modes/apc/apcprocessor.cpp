#include "modes/apc/apcprocessor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "modes/apc/apcitems.h"
#include "modes/apc/classification.h"
#include "records/text.h"
#include "refdata/referencedata.h"

namespace hrg {
namespace {

using namespace apc;

struct EpisodeRule {
  std::string_view name;
  std::string_view list;
  bool optional;
  std::string_view defaultValue;
  std::string_view flagItem;
};

// The input checks of one episode, in the order they run.
constexpr EpisodeRule kEpisodeRules[] = {
    {kItemAge, "Age", false, kZero, {}},
    {kItemSex, "SEX", false, {}, {}},
    {kAdmisorc, "ADMISORC", false, {}, {}},
    {kAdmimeth, "ADMIMETH", false, {}, {}},
    {kDisdest, "DISDEST", false, {}, {}},
    {kItemDisMeth, "DISMETH", false, {}, {}},
    {kItemMainSpecialty, "MAINSPEF", false, {}, {}},
    {kItemTretspef, "TRETSPEF", false, {}, {}},
    {kNeocare, "NEOCARE", true, {}, {}},
    {kItemDiagnosis, kValidationDiagnoses, true, {}, {}},
    {kItemProcedure, kValidationProcedures, true, {}, {}},
    {kItemEpiDur, "EpiDur", false, kZero, kEpiDurFlag},
    {kClasspat, "CLASSPAT", false, {}, {}},
    // The day counts must each be a valid duration.
    {kCriticalCareDays, "EpiDur", true, kZero, {}},
    {kItemRehabilitationDays, "EpiDur", true, kZero, {}},
    {kItemSpcDays, "EpiDur", true, kZero, {}},
    {kId, "EPIORDER", true, {}, {}},
    {kItemProcodet, {}, false, {}, {}},
};

// Items whose value must not change from episode to episode.
constexpr std::string_view kConsistentFields[] = {kItemSex, kClasspat, kAdmimeth, kAdmisorc};

constexpr std::string_view kInputEpisodeFields[] = {
    kItemProcodet,  kItemAge,           kItemSex,          kClasspat,
    kAdmisorc,      kAdmimeth,          kDisdest,          kItemDisMeth,
    kItemEpiDur,    kItemMainSpecialty, kNeocare,          kItemTretspef,
    kItemDiagnosis, kItemProcedure,     kCriticalCareDays, kItemRehabilitationDays,
    kItemSpcDays};
constexpr std::string_view kOutputSpellFields[] = {kItemHrg,    kItemGroupingMethodFlag,
                                                   kItemDgvp,   kPDiag,
                                                   kSDiag,      kEpiCount,
                                                   kItemEpiDur, kCriticalCareDays,
                                                   kPbc,        kItemUnbundledHrg,
                                                   kSpellSsc,   kBp};
constexpr std::string_view kOutputEpisodeFields[] = {
    kItemHrg,    kItemGroupingMethodFlag, kItemDgvp,         kPbc,
    kItemEpiDur, kSpellReportFlag,        kItemUnbundledHrg, kSsc};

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
constexpr Candidate kCandidates[] = {{kTraumaHrg, kFlagTrauma},
                                     {kBurnHrg, kFlagBurns},
                                     {kItemProcHrg, kFlagProcedure},
                                     {kExceptHrg, kFlagException},
                                     {kDiagHrg, kFlagDiagnosis}};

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

}  // namespace

bool APCProcessor::Init(const ReferenceData& data) {
  // Nothing may keep pointing into the tables of an earlier load, whichever
  // step fails below.
  ResetBindings();
  BuildValidators(data);
  if (!BindComponents(data)) return false;
  codePrefetcher_.Init(data, qualifierLists_, unbundledDeriver_.categoryCodeLines());
  SetFieldLists({.inputEpisode = ToFieldList(kInputEpisodeFields),
                 .outputSpell = ToFieldList(kOutputSpellFields),
                 .outputEpisode = ToFieldList(kOutputEpisodeFields)});
  return true;
}

void APCProcessor::ResetBindings() {
  codePrefetcher_.Reset();
  episodeValidator_.reset();
  spellValidator_.reset();
  codeDeleteLogic_.Reset();
  combinationLogic_.Reset();
  unbundledDeriver_.Reset();
  palliativeCareDeriver_.Reset();
  procedureDeriver_.Reset();
  qualifierLists_.clear();
  traumaDeriver_.Reset();
  burnsDeriver_.Reset();
  globalExceptionDeriver_.Reset();
  diagnosisDeriver_.Reset();
  episodeClassification_.Reset();
  spellClassification_.Reset();
  spellAggregator_.Reset();
}

void APCProcessor::BuildValidators(const ReferenceData& data) {
  // A rule whose validation list is missing is simply left out: the results
  // of addRule are deliberately not examined.
  episodeValidator_ = std::make_unique<EpisodeValidator>(&data.validationLists);
  for (const EpisodeRule& rule : kEpisodeRules) {
    episodeValidator_->addRule(rule.name, rule.list, rule.optional ? 1 : 0, rule.defaultValue, {},
                               rule.flagItem);
  }
  spellValidator_ = std::make_unique<SpellValidator>(&data.validationLists);
  spellValidator_->addRule(kId, {}, 0);
  spellValidator_->consistentFields.assign(std::begin(kConsistentFields),
                                           std::end(kConsistentFields));
}

bool APCProcessor::BindComponents(const ReferenceData& data) {
  if (!BuildQualifierLists(qualifierLists_, data)) return false;
  if (!codeDeleteLogic_.Init(data)) return false;
  if (!combinationLogic_.Init(codeDeleteLogic_, qualifierLists_, data)) return false;
  if (!unbundledDeriver_.Init(codeDeleteLogic_, qualifierLists_, data)) return false;
  if (!palliativeCareDeriver_.Init(codeDeleteLogic_, qualifierLists_, data)) return false;
  if (!burnsDeriver_.Init(qualifierLists_, data)) return false;
  if (!traumaDeriver_.Init(qualifierLists_, data)) return false;
  if (!procedureDeriver_.Init(qualifierLists_, data)) return false;
  if (!globalExceptionDeriver_.Init(qualifierLists_, data)) return false;
  if (!diagnosisDeriver_.Init(qualifierLists_, data)) return false;
  if (!episodeClassification_.Init(qualifierLists_, data)) return false;
  if (!spellAggregator_.Init(data)) return false;
  // Required of the reference data, although no grouping step reads it.
  if (!data.findTriggerKind(kSettingAbp, kKindHrg7)) return false;
  return spellClassification_.Init(qualifierLists_, data);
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
  const std::string* id = episode.findItem(kId);
  if (!id || id->empty()) {
    episode.addError(ErrorEntry::Plain(kId, {}, kMsgBlank, kSectionEpisode));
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
  episode.item(kSpellReportFlag) = kZero;
  episode.insertArrayItem(kItemProcedureOld, episode.arrayItem(kItemProcedure));

  std::string& epiDur = episode.item(kItemEpiDur);
  episode.item(kEpiDurValue) = epiDur;
  const std::string& criticalCareDays = episode.item(kCriticalCareDays);
  const std::string& rehabilitationDays = episode.item(kItemRehabilitationDays);
  const std::string& palliativeCareDays = episode.item(kItemSpcDays);
  const int64_t reducedDuration = std::max<int64_t>(
      0, ReadLenientInteger(epiDur) - ReadLenientInteger(criticalCareDays) -
             ReadLenientInteger(rehabilitationDays) - ReadLenientInteger(palliativeCareDays));
  epiDur = ToDecimal(reducedDuration);
  StringList& durations = episode.arrayItem(kEpiDurArray);
  durations.reserve(durations.size() + 4);
  durations.push_back(epiDur);
  durations.push_back(criticalCareDays);
  durations.push_back(rehabilitationDays);
  durations.push_back(palliativeCareDays.empty() ? std::string(kZero) : palliativeCareDays);
  std::string& reporting = episode.item(kReportingEpiDur);
  reporting = epiDur;
  const std::string* classpat = episode.findItem(kClasspat);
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
  episode.item(kSpellReportFlag) = kOne;
  episode.insertItem(kEpiCount, kOne);
  std::string& criticalCareDays = episode.item(kCriticalCareDays);
  if (criticalCareDays.empty()) criticalCareDays = kZero;
  if (const StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
      diagnoses && !diagnoses->empty()) {
    episode.insertItem(kPDiag, diagnoses->front());
    if (diagnoses->size() >= 2) episode.insertItem(kSDiag, (*diagnoses)[1]);
  }
  if (episode.item(kItemHrg) != kUngroupedHrg) {
    const StringList& ssc = episode.arrayItem(kSsc);
    episode.arrayItem(kSpellSsc) = ssc;
  }
  episode.item(kPssClasspat) = episode.item(kClasspat);
  episode.item(kPssAge) = episode.item(kItemAge);
  episode.item(kSpellReportingEpiDur) = episode.item(kReportingEpiDur);
  episode.item(kSpellEpiDurValue) = episode.item(kEpiDurValue);
  if (!spellOk) MarkUngrouped(episode);
  DeriveProfileTypes(episode);
  episode.success = episode.item(kItemHrg) != kUngroupedHrg;
  // The response's spell-level "Success" is read from the spell's own flag:
  // a correctly grouped single-episode spell must not report false there, so
  // the spell follows its only episode.
  spell.success = episode.success;
}

void APCProcessor::GroupMultiEpisodeSpell(Spell& spell, bool allEpisodesOk) const {
  spell.insertItem(kEpiCount, ToDecimal(static_cast<int64_t>(spell.episodes.size())));
  const bool spellOk = ValidateSpell(spell);
  bool keepGoing = spellOk;

  if (!JoinEpisodeProcedures(spell)) keepGoing = false;

  combinationLogic_.ApplyCombinations(spell);
  spellAggregator_.Apply(spell);
  BuildDiagnosisCC(spell);
  if (!spell.episodes.empty() && spell.episodes.front().findItem(kTraumaHrg)) {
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
    const StringList& ssc = spell.arrayItem(kSsc);
    spell.arrayItem(kSpellSsc) = ssc;
  }
  // "Procedure" and "ProcedureOld" stay as the steps left them rather than
  // exchanging contents: "Procedure" shows what the grouping used,
  // "ProcedureOld" what was sent.
  spell.success = spell.item(kItemHrg) != kUngroupedHrg;
}

}  // namespace hrg
