/*
 * Folds the episodes of a spell into spell-level items and picks the dominant episode that
 * supplies most of them. Procedures are ranked first, a trauma result on the first episode
 * overrides them, and only if neither settles the matter do diagnosis ranks decide, while the
 * lists are being merged. Copying from the dominant episode therefore has to wait for the merge,
 * and the duration step in turn reads the patient classification copied there. The chosen episode
 * is held by pointer, so the episode container must not change meanwhile.
 */
#include "modes/apc/spellaggregator.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "modes/apc/apctexts.h"
#include "records/itemnames.h"
#include "records/text.h"

namespace hrg {
namespace {

// Procedure ranks from this value on decide dominance by themselves.
constexpr int32_t kDominantProcedureRank = 3;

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
  *this = SpellAggregator();  // nothing of an earlier Init stays bound
  const CodeList* procedureHierarchy = FindCodeList(data, kProcedureHierarchyNeed);
  const CodeList* diagnosisHierarchy = FindCodeList(data, kDiagnosisHierarchyNeed);
  const CodeList* exclusionList = FindCodeList(data, kExclusionListNeed);
  if (!procedureHierarchy || !diagnosisHierarchy || !exclusionList) return false;
  procedureHierarchy_ = procedureHierarchy;
  diagnosisHierarchy_ = diagnosisHierarchy;
  exclusionList_ = exclusionList;
  ready_ = true;
  return true;
}

void SpellAggregator::Apply(Spell& spell) const {
  if (!ready_) return;
  if (spell.episodes.empty()) {
    spell.addError(ErrorEntry::FreeText(apc::kSpellField, apc::kZeroEpisodeSpell, kSectionEpisode));
    return;
  }
  // Requesting the item makes sure that the list exists, even when no episode contributed to it.
  spell.arrayItem(kItemProcedure);
  size_t diagnosisRoom = 0;
  for (const Episode& episode : spell.episodes) {
    const StringList* diagnoses = episode.findArrayItem(kItemDiagnosis);
    // An episode without diagnoses may add one blank element, so it counts as one: episodes with
    // 3, 0 and 2 codes reserve 6.
    diagnosisRoom += diagnoses && !diagnoses->empty() ? diagnoses->size() : 1;
  }
  spell.arrayItem(kItemDiagnosis).reserve(diagnosisRoom);
  spell.arrayItem(kItemUnbundledHrg);

  Dominance dominance = ProcedureDominance(spell, *procedureHierarchy_);
  Episode& first = spell.episodes.front();
  CopyItem(first, kItemAdmimeth, spell, kItemAdmimeth);
  CopyItem(first, kItemAdmisorc, spell, kItemAdmisorc);
  // These two items keep the first episode's classification and age; the plain items of the same
  // kind are copied later from the dominant episode, which may be another one.
  CopyItem(first, kItemClasspat, spell, kItemPssclasspat);
  CopyItem(first, kItemAge, spell, kItemPssAge);
  const std::string* trauma = first.findItem(kItemTraumaHrg);
  // The fixed score also keeps the merge from moving dominance to an episode with a higher
  // diagnosis rank.
  if (trauma && !trauma->empty()) dominance = Dominance{&first, kFixedDominance};

  const EpisodeMerge merge = MergeEpisodes(spell, dominance);
  // Resolved only now because the merge may have changed the choice. Without a ranked procedure or
  // diagnosis to decide, the first episode stands in.
  Episode& dominant = dominance.episode ? *dominance.episode : first;
  CopyFromDominant(dominant, spell);
  const Episode& last = spell.episodes.back();
  CopyItem(last, kItemDismeth, spell, kItemDismeth);
  CopyItem(last, kItemDisdest, spell, kItemDisdest);
  BlankRepeatsAndExclusions(spell.arrayItem(kItemDiagnosis), merge.lackingEpisodeSeen);
  WriteDurations(merge.sums, spell);
}

SpellAggregator::Dominance SpellAggregator::ProcedureDominance(Spell& spell,
                                                               const CodeList& hierarchy) {
  // Only a procedure of a high enough rank decides dominance by itself.
  Dominance dominance;
  int32_t bestRank = -1;
  const StringList& procedures = spell.arrayItem(kItemProcedure);
  // Procedure i belongs to episode pointer i; anything beyond the shorter list has no partner and
  // is ignored.
  const size_t paired = std::min(procedures.size(), spell.procedureEpisodes.size());
  for (size_t i = 0; i < paired; ++i) {
    const int32_t* rank = FindCode(hierarchy, procedures[i]);
    // The strict comparison gives ties to the earliest procedure: ranks 2, 4, 4 choose the second.
    // Starting from -1 lets rank 0 take part.
    if (!rank || *rank <= bestRank) continue;
    bestRank = *rank;
    dominance.episode = spell.procedureEpisodes[i];
  }
  // Below the threshold the episode found is dropped too, so a best rank of 2 gives no advantage
  // in the diagnosis contest.
  if (bestRank < kDominantProcedureRank) return Dominance();
  dominance.score = kFixedDominance;
  return dominance;
}

SpellAggregator::EpisodeMerge SpellAggregator::MergeEpisodes(Spell& spell,
                                                             Dominance& dominance) const {
  StringList& diagnoses = spell.arrayItem(kItemDiagnosis);
  StringList& unbundled = spell.arrayItem(kItemUnbundledHrg);
  EpisodeMerge merge;
  const StringList noDiagnoses;
  for (Episode& episode : spell.episodes) {
    const StringList* found = episode.findArrayItem(kItemDiagnosis);
    const StringList& episodeDiagnoses = found ? *found : noDiagnoses;
    if (const StringList* episodeUnbundled = episode.findArrayItem(kItemUnbundledHrg)) {
      unbundled.insert(unbundled.end(), episodeUnbundled->begin(), episodeUnbundled->end());
    }
    if (episodeDiagnoses.empty()) {
      // The blank is added only while the merged list is empty. If the next episode brings A and
      // B, the list becomes blank, A, B, or A, B, blank when that episode is dominant.
      if (diagnoses.empty()) diagnoses.emplace_back();
    } else {
      // The dominant episode's diagnoses lead; a later episode that becomes
      // dominant puts its own in front of the earlier ones.
      const int32_t* rank = FindCode(*diagnosisHierarchy_, episodeDiagnoses.front());
      // Equal ranks keep the earlier episode, and a fixed score closes the contest altogether.
      if (dominance.score < kFixedDominance && rank && *rank > dominance.score) {
        dominance = Dominance{&episode, *rank};
      }
      // For three episodes with diagnoses A, B and C ranked 2, 5 and 1, and no fixed dominance,
      // the list grows as A, then B A, then B A C.
      const auto at = dominance.episode == &episode ? diagnoses.begin() : diagnoses.end();
      diagnoses.insert(at, episodeDiagnoses.begin(), episodeDiagnoses.end());
    }
    // One episode without any listed code is enough to set this. If every episode has such a code,
    // the flag stays false and the listed codes survive the blanking step.
    if (!merge.lackingEpisodeSeen &&
        (episodeDiagnoses.empty() || !AnyListed(episodeDiagnoses, *exclusionList_))) {
      merge.lackingEpisodeSeen = true;
    }
    // Sums over many episodes are kept in 64 bits; each term saturates at 32 bits.
    merge.sums.epiDur += ReadLenientInteger(episode.itemOrEmpty(kItemEpiDur));
    merge.sums.epiDurValue += ReadLenientInteger(episode.itemOrEmpty(kItemEpiDurValue));
    merge.sums.criticalCareDays += ReadLenientInteger(episode.itemOrEmpty(kItemCriticalcaredays));
  }
  return merge;
}

void SpellAggregator::CopyFromDominant(Episode& dominant, Spell& spell) {
  // Marks the chosen episode itself, which is why it is passed as modifiable.
  dominant.item(kItemSpellReportFlag) = std::string(apc::kOne);
  for (std::string_view name :
       {kItemAge, kItemSex, kItemClasspat, kItemMainspef, kItemTretspef, kItemNeocare}) {
    CopyItem(dominant, name, spell, name);
  }
  // From the dominant episode's own list, not from the merged one.
  if (const StringList* own = dominant.findArrayItem(kItemDiagnosis); own && !own->empty()) {
    spell.insertItem(kItemPDiag, own->front());
    if (own->size() >= 2) spell.insertItem(kItemSDiag, (*own)[1]);
  }
}

void SpellAggregator::BlankRepeatsAndExclusions(StringList& diagnoses,
                                                bool lackingEpisodeSeen) const {
  // Blanked elements stay in place; the comparison is with the first element
  // as it is at that moment.
  for (size_t i = 0; i < diagnoses.size(); ++i) {
    if (i > 0 && diagnoses[i] == diagnoses.front()) diagnoses[i].clear();
    // In the list X, A, X with X on the exclusion list, the first X is blanked at once, so the
    // last no longer equals the front and is cleared by this line instead.
    if (lackingEpisodeSeen && FindCode(*exclusionList_, diagnoses[i])) diagnoses[i].clear();
  }
}

void SpellAggregator::WriteDurations(const DurationSums& sums, Spell& spell) {
  spell.item(kItemEpiDur) = ToDecimal(sums.epiDur);
  spell.item(kItemSpellEpiDurValue) = ToDecimal(sums.epiDurValue);
  spell.item(kItemCriticalcaredays) = ToDecimal(sums.criticalCareDays);
  std::string& reporting = spell.item(kItemSpellReportingEpiDur);
  // The duration item was created above, so fetching it again adds nothing to the spell while the
  // reference is held.
  reporting = spell.item(kItemEpiDur);
  const std::string* classpat = spell.findItem(kItemClasspat);
  // A zero-length spell of classification "1" is reported as 1 day, while the summed duration item
  // stays 0.
  if (sums.epiDur == 0 && classpat && *classpat == apc::kOne) reporting = std::string(apc::kOne);
}

}  // namespace hrg
