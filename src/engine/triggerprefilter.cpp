#include "engine/triggerprefilter.h"

#include <algorithm>
#include <bit>

#include "refdata/ruleevaluation.h"

namespace hrg {
namespace {

// Codes held over all of a list's tables. Past this, the rules left are
// evaluated for every record: a rule file whose long lists share huge code
// lists would otherwise be copied here whole.
constexpr size_t kMaxCodes = size_t{1} << 16;
// Filter bits per code of a source (a power of two), and the fewest bits.
constexpr size_t kFilterBitsPerCode = 16;
constexpr size_t kMinFilterBits = 1024;
constexpr size_t kMinSlots = 16;

}  // namespace

void TriggerPrefilter::Build(const TriggerGroupList& groups, size_t minRules) {
  Reset();
  size_t rules = 0;
  for (const TriggerGroup& group : groups) rules += 1 + group.entries.size();
  if (rules < minRules) return;
  groups_ = &groups;
  auto addRule = [this](const Rule* rule) {
    const uint32_t place = static_cast<uint32_t>(placeCount_++);
    const ListedCodeNeed need = NeedOfRule(rule);
    if (need.kind == ListedCodeNeed::Kind::Never) return;
    const CodeList* list = need.definition ? need.definition->list : nullptr;
    // A rule on a single text costs one search of its list: not worth
    // passing over (and such texts mostly have few values, most of them
    // listed somewhere).
    if (need.kind == ListedCodeNeed::Kind::Unknown || !need.array || list == nullptr ||
        codeCount_ + list->size() * (need.alsoOld ? 2 : 1) > kMaxCodes) {
      unconditional_.push_back(place);
      return;
    }
    const std::string& item = need.definition->dataItem;
    AddCodes(*list, SourceFor(item), place);
    if (need.alsoOld) AddCodes(*list, SourceFor(item + kOldItemSuffix), place);
  };
  for (const TriggerGroup& group : groups) {
    addRule(group.gate);
    for (const TriggerEntry& entry : group.entries) addRule(entry.rule);
  }
  for (Source& source : sources_) source.Seal();
}

void TriggerPrefilter::Source::Seal() {
  const size_t bits = std::bit_ceil(std::max(kMinFilterBits, places.size() * kFilterBitsPerCode));
  filterShift = static_cast<unsigned>(64 - std::countr_zero(bits / 64));
  filter.assign(bits / 64, 0);
  const size_t slotCount = std::bit_ceil(std::max(kMinSlots, places.size() + places.size() / 2));
  slotShift = static_cast<unsigned>(64 - std::countr_zero(slotCount));
  slots.assign(slotCount, Slot{});
  for (const auto& [code, held] : places) {
    const uint64_t word = TextProbe::WordOf(code);
    const uint64_t key = TextProbe::FilterKeyOfWord(word, code.size());
    filter[FilterWord(key)] |= FilterBits(key);
    const uint32_t lengthTag = LengthTag(code.size());
    const bool placeInSlot = code.size() <= TextProbe::kWordBytes && held.size() == 1;
    for (size_t at = key >> slotShift;; at = (at + 1) & (slotCount - 1)) {
      Slot& slot = slots[at];
      if (slot.lengthTag == 0) {
        slot = Slot{word, lengthTag, placeInSlot ? *held.begin() : kSeePlaces};
        break;
      }
      if (slot.word == word && slot.lengthTag == lengthTag) {
        slot.place = kSeePlaces;
        break;
      }
    }
  }
}

TriggerPrefilter::Source& TriggerPrefilter::SourceFor(const std::string& item) {
  for (Source& source : sources_) {
    if (source.item == item) return source;
  }
  Source& source = sources_.emplace_back();
  source.item = item;
  source.itemDigest = DataRecord::DigestOf(item);
  return source;
}

void TriggerPrefilter::AddCodes(const CodeList& list, Source& source, uint32_t place) {
  for (const auto& [code, value] : list) {
    source.places[code].push_back(place);
  }
  codeCount_ += list.size();
}

void TriggerPrefilter::Source::MarkListed(std::string_view code, uint64_t word, uint64_t key,
                                          Candidates& candidates) const {
  const uint32_t lengthTag = LengthTag(code.size());
  for (size_t at = key >> slotShift;; at = (at + 1) & (slots.size() - 1)) {
    const Slot& slot = slots[at];
    if (slot.lengthTag == 0) return;  // not listed: the filter let it through
    if (slot.word != word || slot.lengthTag != lengthTag) continue;
    if (slot.place != kSeePlaces) {
      candidates.set(slot.place);
      return;
    }
    break;
  }
  if (const InlineFirstList<uint32_t>* held = FindTextPtr(places, code)) {
    for (uint32_t place : *held) candidates.set(place);
  }
}

TriggerPrefilter::Candidates TriggerPrefilter::Collect(const DataRecord& record) const {
  Candidates candidates(placeCount_);
  for (uint32_t place : unconditional_) candidates.set(place);
  for (const Source& source : sources_) {
    if (const StringList* codes = record.findArrayItem(source.item, source.itemDigest)) {
      source.MarkAll(*codes, candidates);
    }
  }
  return candidates;
}

}  // namespace hrg
