#include "modes/apc/spellaggregator.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "modes/apc/apcitems.h"
#include "records/text.h"

namespace hrg {
namespace {

// A dominance score that no diagnosis rank can displace.
constexpr int64_t kFixedDominance = 9999;
constexpr int64_t kNoDominance = -1;
// Procedure ranks from this value on decide dominance by themselves.
constexpr int32_t kDominantProcedureRank = 3;
constexpr size_t kDiagnosisRoom = 30;

struct Dominance {
  Episode* episode = nullptr;
  int64_t score = kNoDominance;
};

struct DurationSums {
  int64_t epiDur = 0;
  int64_t epiDurValue = 0;
  int64_t criticalCareDays = 0;
};

// Copies an item that the source has; an absent source item leaves the target
// as it is rather than inventing an empty value ("NEOCARE" may be absent).
void CopyItem(const Episode& source, std::string_view sourceName, Spell& spell,
              std::string_view targetName) {
  if (const std::string* value = source.findItem(sourceName)) spell.item(targetName) = *value;
}

bool AnyListed(const StringList& codes, const CodeList& list) {
  return std::any_of(codes.begin(), codes.end(),
                     [&list](const std::string& code) { return FindCode(list, code) != nullptr; });
}

}  // namespace

bool SpellAggregator::Init(const ReferenceData& data) {
  Reset();
  procedureHierarchy_ = data.findCodeList(apc::kListProcHier);
  diagnosisHierarchy_ = data.findCodeList(apc::kListDiagHier);
  exclusionList_ = data.findCodeList(apc::kListPnco);
  ready_ = procedureHierarchy_ && diagnosisHierarchy_ && exclusionList_;
  if (!ready_) Reset();
  return ready_;
}

void SpellAggregator::Reset() { *this = SpellAggregator(); }

void SpellAggregator::Apply(Spell& spell) const {
  if (!ready_) return;
  if (spell.episodes.empty()) {
    spell.addError(ErrorEntry::FreeText(apc::kSpellField, apc::kZeroEpisodeSpell, kSectionEpisode));
    return;
  }
  const StringList& procedures = spell.arrayItem(apc::kProcedure);
  StringList& diagnoses = spell.arrayItem(apc::kDiagnosis);
  StringList& unbundled = spell.arrayItem(apc::kUnbundledHrg);
  diagnoses.reserve(kDiagnosisRoom);

  // Procedure dominance: the episode of the highest-ranked procedure, when
  // that rank is high enough to decide alone.
  Dominance dominance;
  int32_t bestRank = -1;
  const size_t paired = std::min(procedures.size(), spell.procedureEpisodes.size());
  for (size_t i = 0; i < paired; ++i) {
    const int32_t* rank = FindCode(*procedureHierarchy_, procedures[i]);
    if (!rank || *rank <= bestRank) continue;
    bestRank = *rank;
    dominance.episode = spell.procedureEpisodes[i];
  }
  if (bestRank >= kDominantProcedureRank) {
    dominance.score = kFixedDominance;
  } else {
    dominance = Dominance();
  }

  Episode& first = spell.episodes.front();
  CopyItem(first, apc::kAdmimeth, spell, apc::kAdmimeth);
  CopyItem(first, apc::kAdmisorc, spell, apc::kAdmisorc);
  CopyItem(first, apc::kClasspat, spell, apc::kPssClasspat);
  CopyItem(first, apc::kAge, spell, apc::kPssAge);
  const std::string* trauma = first.findItem(apc::kTraumaHrg);
  if (trauma && !trauma->empty()) dominance = Dominance{&first, kFixedDominance};

  bool lackingEpisodeSeen = false;
  DurationSums sums;
  const StringList noDiagnoses;
  for (Episode& episode : spell.episodes) {
    const StringList* found = episode.findArrayItem(apc::kDiagnosis);
    const StringList& episodeDiagnoses = found ? *found : noDiagnoses;
    if (const StringList* episodeUnbundled = episode.findArrayItem(apc::kUnbundledHrg)) {
      unbundled.insert(unbundled.end(), episodeUnbundled->begin(), episodeUnbundled->end());
    }
    if (episodeDiagnoses.empty()) {
      if (diagnoses.empty()) diagnoses.emplace_back();
    } else {
      const int32_t* rank = FindCode(*diagnosisHierarchy_, episodeDiagnoses.front());
      if (dominance.score < kFixedDominance && rank && *rank > dominance.score) {
        dominance = Dominance{&episode, *rank};
      }
      if (dominance.episode == &episode) {
        diagnoses.insert(diagnoses.begin(), episodeDiagnoses.begin(), episodeDiagnoses.end());
      } else {
        diagnoses.insert(diagnoses.end(), episodeDiagnoses.begin(), episodeDiagnoses.end());
      }
    }
    if (!lackingEpisodeSeen &&
        (episodeDiagnoses.empty() || !AnyListed(episodeDiagnoses, *exclusionList_))) {
      lackingEpisodeSeen = true;
    }
    // Sums over many episodes are kept in 64 bits; each term saturates at 32 bits.
    sums.epiDur += ReadLenientInteger(episode.itemOrEmpty(apc::kEpiDur));
    sums.epiDurValue += ReadLenientInteger(episode.itemOrEmpty(apc::kEpiDurValue));
    sums.criticalCareDays += ReadLenientInteger(episode.itemOrEmpty(apc::kCriticalCareDays));
  }

  Episode& dominant = dominance.episode ? *dominance.episode : first;
  dominant.item(apc::kSpellReportFlag) = std::string(apc::kOne);
  for (std::string_view name :
       {apc::kAge, apc::kSex, apc::kClasspat, apc::kMainspef, apc::kTretspef, apc::kNeocare}) {
    CopyItem(dominant, name, spell, name);
  }
  if (const StringList* own = dominant.findArrayItem(apc::kDiagnosis); own && !own->empty()) {
    spell.insertItem(apc::kPDiag, own->front());
    if (own->size() >= 2) spell.insertItem(apc::kSDiag, (*own)[1]);
  }
  const Episode& last = spell.episodes.back();
  CopyItem(last, apc::kDismeth, spell, apc::kDismeth);
  CopyItem(last, apc::kDisdest, spell, apc::kDisdest);

  for (size_t i = 0; i < diagnoses.size(); ++i) {
    if (i > 0 && diagnoses[i] == diagnoses.front()) diagnoses[i].clear();
    if (lackingEpisodeSeen && FindCode(*exclusionList_, diagnoses[i])) diagnoses[i].clear();
  }

  spell.item(apc::kEpiDur) = ToDecimal(sums.epiDur);
  spell.item(apc::kSpellEpiDurValue) = ToDecimal(sums.epiDurValue);
  spell.item(apc::kCriticalCareDays) = ToDecimal(sums.criticalCareDays);
  std::string& reporting = spell.item(apc::kSpellReportingEpiDur);
  reporting = spell.item(apc::kEpiDur);
  const std::string* classpat = spell.findItem(apc::kClasspat);
  if (sums.epiDur == 0 && classpat && *classpat == apc::kOne) reporting = std::string(apc::kOne);
}

}  // namespace hrg
