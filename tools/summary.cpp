#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "json.h"

namespace hrg::cli {
namespace {

constexpr const char* kUngroupedHrg = "UZ01Z";
constexpr size_t kTopCount = 10;
constexpr const char* kUnusableMessage = "unusable input";

// Reads the members of a response that the summary counts, without building
// a document: the top level's "Success", "HRG" and "Errors", and the "HRG"
// and "Errors" of each element of "Episodes"; an error counts under its
// "Message", or under no message when it has none that is a string. Of the
// members of one object with the same name only the first counts. What the
// response adds goes to `state`, to be added to the tallies once the whole
// response has been read.
class ResponseReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ResponseReader> {
 public:
  using State = BatchSummary::ReadingState;
  // Which of the summary's tallies a counted text adds to.
  enum CountedIn : uint8_t { kErrorTally, kSpellHrgTally, kEpisodeHrgTally };

  explicit ResponseReader(State& state) : state_(state) { Reset(); }

  // Forgets what was read: the next call starts a response.
  void Reset() {
    state_.rootIsObject = false;
    state_.success = false;
    state_.episodes = 0;
    state_.counted.clear();
    state_.frames.clear();
  }

  bool StartObject() {
    const uint8_t place = Where();
    switch (place) {
      case kRootValue:
        state_.rootIsObject = true;
        return Push(kRoot);
      case kErrorElement:
        return Push(kError);
      case kEpisodeElement:
        ++state_.episodes;
        return Push(kEpisode);
      default:
        NotCounted(place);
        return Push(kOther);
    }
  }
  bool StartArray() {
    const uint8_t place = Where();
    if (place == kErrorsMember) return Push(kErrors);
    if (place == kEpisodesMember) return Push(kEpisodes);
    NotCounted(place);
    return Push(kOther);
  }
  bool EndObject(rapidjson::SizeType) { return Pop(); }
  bool EndArray(rapidjson::SizeType) { return Pop(); }

  bool Key(const char* name, rapidjson::SizeType length, bool) {
    State::Frame& frame = state_.frames.back();
    const uint8_t member = MemberOf(frame.role, std::string_view(name, length));
    const auto bit = static_cast<uint8_t>(1u << member);
    frame.next = member != kNone && (frame.seen & bit) == 0 ? member : uint8_t{kNone};
    frame.seen |= bit;
    return true;
  }

  bool String(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view value(text, length);
    const uint8_t place = Where();
    if (place == kHrgMember) {
      if (state_.frames.back().role == kRoot) Count(kSpellHrgTally, value);
      if (state_.frames.back().role == kEpisode && !value.empty()) {
        Count(kEpisodeHrgTally, value);
      }
    } else if (place == kMessageMember) {
      CountMessage(value);
    } else {
      NotCounted(place);
    }
    return true;
  }
  bool Bool(bool value) {
    const uint8_t place = Where();
    if (place == kSuccessMember) {
      state_.success = value;
    } else {
      NotCounted(place);
    }
    return true;
  }
  // Null and numbers.
  bool Default() {
    NotCounted(Where());
    return true;
  }

 private:
  enum Role : uint8_t { kRoot, kErrors, kError, kEpisodes, kEpisode, kOther };
  // The members that count (each a bit of Frame::seen), and the other
  // places a value can have.
  enum Place : uint8_t {
    kNone,
    kSuccessMember,
    kHrgMember,
    kErrorsMember,
    kEpisodesMember,
    kMessageMember,
    kRootValue,
    kErrorElement,
    kEpisodeElement,
  };

  static uint8_t MemberOf(uint8_t role, std::string_view name) {
    if (role == kError) return name == "Message" ? kMessageMember : kNone;
    if (role != kRoot && role != kEpisode) return kNone;
    if (name == "HRG") return kHrgMember;
    if (name == "Errors") return kErrorsMember;
    if (role != kRoot) return kNone;
    if (name == "Success") return kSuccessMember;
    if (name == "Episodes") return kEpisodesMember;
    return kNone;
  }

  // The place of the value that starts now, in the innermost object or array.
  uint8_t Where() {
    if (state_.frames.empty()) return kRootValue;
    State::Frame& frame = state_.frames.back();
    switch (frame.role) {
      case kErrors:
        return kErrorElement;
      case kEpisodes:
        return kEpisodeElement;
      case kOther:
        return kNone;
      default:
        return std::exchange(frame.next, uint8_t{kNone});
    }
  }

  // A value at `place` of another kind than the one that place counts: an
  // error that is not an object has no message, nor has one whose
  // "Message" is not a string; an episode that is not an object still counts
  // as an episode.
  void NotCounted(uint8_t place) {
    if (place == kErrorElement) Count(kErrorTally, {});
    if (place == kEpisodeElement) ++state_.episodes;
    if (place == kMessageMember) CountMessage({});
  }

  void CountMessage(std::string_view message) {
    Count(kErrorTally, message);
    state_.frames.back().messageCounted = true;
  }
  bool Push(uint8_t role) {
    state_.frames.push_back(State::Frame{role});
    return true;
  }
  bool Pop() {
    const State::Frame& frame = state_.frames.back();
    if (frame.role == kError && !frame.messageCounted) Count(kErrorTally, {});
    state_.frames.pop_back();
    return true;
  }
  void Count(uint8_t tally, std::string_view text) { state_.counted.push_back({tally, text}); }

  State& state_;
};

// Entries by falling count, ties by key.
std::vector<std::pair<std::string, long>> Ranked(const Tally& counts) {
  std::vector<std::pair<std::string, long>> ranked;
  ranked.reserve(counts.size());
  counts.ForEach(
      [&ranked](std::string_view text, long count) { ranked.emplace_back(text, count); });
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return ranked;
}

void PrintRanked(std::ostream& out, const char* title, const Tally& counts, size_t limit) {
  if (counts.empty()) return;
  out << title << '\n';
  const auto ranked = Ranked(counts);
  for (size_t i = 0; i < ranked.size() && i < limit; ++i) {
    char count[32];
    std::snprintf(count, sizeof count, "%10ld  ", ranked[i].second);
    out << count << (ranked[i].first.empty() ? "(no message)" : ranked[i].first) << '\n';
  }
}

}  // namespace

void BatchSummary::AddResponse(std::string_view response) {
  ++cases;
  // The responses are plain texts, which the scanner reads. The reading
  // would end at a zero byte, which no valid response holds.
  if (response.find('\0') != std::string_view::npos) return;
  ResponseReader handler(reading);
  if (ReadJson(response, reading.copy, handler).IsError() || !reading.rootIsObject) return;
  if (reading.success) ++successfulCases;
  episodes += reading.episodes;
  for (const ReadingState::Counted& counted : reading.counted) {
    const std::string_view text = counted.text;
    switch (counted.tally) {
      case ResponseReader::kErrorTally:
        errorsByMessage.Add(text);
        break;
      case ResponseReader::kSpellHrgTally:
        ++spellsWithHrg;
        spellHrgs.Add(text);
        if (text == kUngroupedHrg) ++ungroupedSpells;
        break;
      default:
        episodeHrgs.Add(text);
        if (text == kUngroupedHrg) {
          ++ungroupedEpisodes;
        } else {
          ++groupedEpisodes;
        }
        break;
    }
  }
}

void BatchSummary::AddUnusable() {
  ++cases;
  ++unusableCases;
  errorsByMessage.Add(kUnusableMessage);
}

void BatchSummary::Merge(const BatchSummary& other) {
  cases += other.cases;
  unusableCases += other.unusableCases;
  successfulCases += other.successfulCases;
  episodes += other.episodes;
  groupedEpisodes += other.groupedEpisodes;
  ungroupedEpisodes += other.ungroupedEpisodes;
  spellsWithHrg += other.spellsWithHrg;
  ungroupedSpells += other.ungroupedSpells;
  errorsByMessage.Merge(other.errorsByMessage);
  episodeHrgs.Merge(other.episodeHrgs);
  spellHrgs.Merge(other.spellHrgs);
}

void PrintSummary(std::ostream& out, const BatchSummary& summary, double seconds) {
  out << "cases: " << summary.cases << " (successful " << summary.successfulCases
      << ", unusable input " << summary.unusableCases << ")\n";
  out << "episodes: " << summary.episodes << " (grouped " << summary.groupedEpisodes
      << ", ungrouped " << kUngroupedHrg << " " << summary.ungroupedEpisodes << ", without HRG "
      << summary.episodes - summary.groupedEpisodes - summary.ungroupedEpisodes << ")\n";
  if (summary.spellsWithHrg > 0) {
    out << "spells with a spell HRG: " << summary.spellsWithHrg << " (grouped "
        << summary.spellsWithHrg - summary.ungroupedSpells << ", ungrouped " << kUngroupedHrg << " "
        << summary.ungroupedSpells << ")\n";
  }
  PrintRanked(out, "errors by message:", summary.errorsByMessage, summary.errorsByMessage.size());
  PrintRanked(out, "most frequent episode HRGs:", summary.episodeHrgs, kTopCount);
  PrintRanked(out, "most frequent spell HRGs:", summary.spellHrgs, kTopCount);
  char timing[160];
  const double safeSeconds = seconds > 0 ? seconds : 1e-9;
  std::snprintf(timing, sizeof timing, "time: %.3f s, %.0f cases/s, %.0f episodes/s\n", seconds,
                summary.cases / safeSeconds, summary.episodes / safeSeconds);
  out << timing;
}

}  // namespace hrg::cli
