#include "summary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "json.h"
#include "names.h"
#include "records/errorcatalogue.h"

namespace hrg::cli {
namespace {

constexpr const char* kUngroupedHrg = "UZ01Z";
constexpr size_t kTopCount = 10;
constexpr size_t kTopErrorCount = 20;
constexpr const char* kUnusableMessage = "unusable input";
// The fields whose codes are written without a dot.
constexpr std::string_view kCodedFields[] = {"Diagnosis", "Procedure"};
// The plug-in's name for the renal mode in its unknown-mode message, and
// the name the mode is registered under.
constexpr std::string_view kRenalAlias = "RENAL";
constexpr std::string_view kRenalMode = "NRD";

// Reads the members of a response that the summary counts, without building
// a document: the top level's "Success", "HRG" and "Errors", and the "HRG"
// and "Errors" of each element of "Episodes"; an error counts under its
// "Message", or under no message when it has none that is a string, and
// with its "Field" and "Value" (empty when not strings). Of the members of
// one object with the same name only the first counts. What the
// response adds goes to `state`, to be added to the tallies once the whole
// response has been read.
class ResponseReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ResponseReader> {
 public:
  using State = BatchSummary::ReadingState;
  // Which of the summary's tallies a counted text adds to.
  enum CountedIn : uint8_t { kSpellHrgTally, kEpisodeHrgTally };

  explicit ResponseReader(State& state) : state_(state) { Reset(); }

  // Forgets what was read: the next call starts a response.
  void Reset() {
    state_.rootIsObject = false;
    state_.success = false;
    state_.episodes = 0;
    state_.counted.clear();
    state_.errors.clear();
    state_.frames.clear();
  }

  bool StartObject() {
    const uint8_t place = Where();
    switch (place) {
      case kRootValue:
        state_.rootIsObject = true;
        return Push(kRoot);
      case kErrorElement:
        return Push(kError);  // counted when it ends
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
      if (state_.frames.back().role == kEpisode && !value.empty()) Count(kEpisodeHrgTally, value);
    } else if (place >= kMessageMember && place <= kValueMember) {
      state_.frames.back().errorTexts[place - kMessageMember] = value;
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
    kMessageMember,  // the three members of an error, in the order of Frame::errorTexts
    kFieldMember,
    kValueMember,
    kRootValue,
    kErrorElement,
    kEpisodeElement,
  };
  static_assert(kValueMember < 8, "each member is a bit of Frame::seen");

  static uint8_t MemberOf(uint8_t role, std::string_view name) {
    if (role == kError) {
      if (name == "Message") return kMessageMember;
      if (name == "Field") return kFieldMember;
      return name == "Value" ? kValueMember : kNone;
    }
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
  // error that is not an object has no message, nor field, nor value; an
  // episode that is not an object still counts as an episode.
  void NotCounted(uint8_t place) {
    if (place == kErrorElement) state_.errors.push_back({});
    if (place == kEpisodeElement) ++state_.episodes;
  }

  bool Push(uint8_t role) {
    state_.frames.push_back(State::Frame{role, 0, 0, {}});
    return true;
  }
  bool Pop() {
    const State::Frame& frame = state_.frames.back();
    if (frame.role == kError) {
      const auto& [message, field, value] = frame.errorTexts;
      state_.errors.push_back({message, field, value});
    }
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

void PrintRanked(std::ostream& out, const std::string& title, const Tally& counts, size_t limit) {
  if (counts.empty()) return;
  out << title << '\n';
  const auto ranked = Ranked(counts);
  for (size_t i = 0; i < ranked.size() && i < limit; ++i) {
    char count[32];
    std::snprintf(count, sizeof count, "%10ld  ", ranked[i].second);
    out << count << (ranked[i].first.empty() ? "(no message)" : ranked[i].first) << '\n';
  }
  if (ranked.size() > limit) out << "            (" << ranked.size() - limit << " more)\n";
}

bool IsCodedField(std::string_view field) {
  return std::find(std::begin(kCodedFields), std::end(kCodedFields), field) !=
         std::end(kCodedFields);
}

// "Age: 12 values were JSON numbers, read as blank; use --coerce-numbers".
void PrintJsonNumbers(std::ostream& out, const Tally& numbers, bool coerced) {
  for (const auto& [field, count] : Ranked(numbers)) {
    out << field << ": " << count
        << (count == 1 ? " value was a JSON number" : " values were JSON numbers")
        << (coerced ? ", given to the plug-in as its text (--coerce-numbers)\n"
                    : ", read as blank; use --coerce-numbers\n");
  }
}

void PrintUnknownModes(std::ostream& out, const Tally& unknown,
                       const std::vector<std::string>& modes) {
  if (unknown.empty()) return;
  out << "requests naming a mode the plug-in does not have (its modes: " << Joined(modes) << "):\n";
  for (const auto& [mode, count] : Ranked(unknown)) {
    char number[32];
    std::snprintf(number, sizeof number, "%10ld  ", count);
    out << number << "\"" << mode << "\"";
    const std::string meant = CanonicalModeName(mode, modes);
    if (!meant.empty()) out << " (the mode is \"" << meant << "\")";
    out << '\n';
  }
}

}  // namespace

void BatchSummary::AddError(const ReadingState::Error& error) {
  errorsByMessage.Add(error.message);
  if (error.message == MessageText(kMsgInvalid) && IsCodedField(error.field) &&
      error.value.find('.') != std::string_view::npos) {
    ++dottedCodes;
    if (dottedExample.empty()) dottedExample = error.value;
  }
  std::string& text = reading.errorText;
  text.assign(error.field);
  if (!error.value.empty()) {
    text += " '";
    text += error.value;
    text += '\'';
  }
  text += ": ";
  text += error.message;
  errorsByFieldValue.Add(text);
}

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
    if (counted.tally == ResponseReader::kSpellHrgTally) {
      ++spellsWithHrg;
      spellHrgs.Add(text);
      if (text == kUngroupedHrg) ++ungroupedSpells;
      continue;
    }
    episodeHrgs.Add(text);
    if (text == kUngroupedHrg) {
      ++ungroupedEpisodes;
    } else {
      ++groupedEpisodes;
    }
  }
  for (const ReadingState::Error& error : reading.errors) AddError(error);
}

void BatchSummary::AddUnusable() {
  ++cases;
  ++unusableCases;
  errorsByMessage.Add(kUnusableMessage);
  errorsByFieldValue.Add(kUnusableMessage);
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
  trimmedCells += other.trimmedCells;
  dottedCodes += other.dottedCodes;
  if (dottedExample.empty()) dottedExample = other.dottedExample;
  errorsByMessage.Merge(other.errorsByMessage);
  errorsByFieldValue.Merge(other.errorsByFieldValue);
  jsonNumbers.Merge(other.jsonNumbers);
  unknownModes.Merge(other.unknownModes);
  episodeHrgs.Merge(other.episodeHrgs);
  spellHrgs.Merge(other.spellHrgs);
}

void PrintSummary(std::ostream& out, const BatchSummary& summary, double seconds,
                  const SummaryContext& context) {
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
  if (summary.trimmedCells > 0) {
    out << "CSV cells trimmed of the blanks around them: " << summary.trimmedCells << "\n";
  }
  PrintJsonNumbers(out, summary.jsonNumbers, context.numbersCoerced);
  PrintUnknownModes(out, summary.unknownModes, context.modes);
  PrintRanked(out, "errors by message:", summary.errorsByMessage, summary.errorsByMessage.size());
  PrintRanked(
      out, "errors by field and value (the " + std::to_string(kTopErrorCount) + " most frequent):",
      summary.errorsByFieldValue, kTopErrorCount);
  if (summary.dottedCodes > 0) {
    out << "invalid codes that hold a dot: " << summary.dottedCodes << " (such as '"
        << summary.dottedExample << "'); codes are written without one (I219, not I21.9)\n";
  }
  PrintRanked(out, "most frequent episode HRGs:", summary.episodeHrgs, kTopCount);
  PrintRanked(out, "most frequent spell HRGs:", summary.spellHrgs, kTopCount);
  char timing[160];
  const double safeSeconds = seconds > 0 ? seconds : 1e-9;
  std::snprintf(timing, sizeof timing, "time: %.3f s, %.0f cases/s, %.0f episodes/s\n", seconds,
                summary.cases / safeSeconds, summary.episodes / safeSeconds);
  out << timing;
}

void WriteSummaryCounts(PrettyJsonWriter& writer, const BatchSummary& summary) {
  const auto count = [&writer](const char* name, long value) {
    writer.Key(name);
    writer.Int64(value);
  };
  const auto tally = [&writer](const char* name, const Tally& counts, size_t limit) {
    writer.Key(name);
    writer.StartObject();
    const auto ranked = Ranked(counts);
    for (size_t i = 0; i < ranked.size() && i < limit; ++i) {
      WriteString(writer, ranked[i].first);
      writer.Int64(ranked[i].second);
    }
    writer.EndObject();
    return ranked.size() > limit ? ranked.size() - limit : 0;
  };
  const size_t all = SIZE_MAX;
  writer.Key("Counts");
  writer.StartObject();
  count("Cases", summary.cases);
  count("SuccessfulCases", summary.successfulCases);
  count("UnusableCases", summary.unusableCases);
  count("Episodes", summary.episodes);
  count("GroupedEpisodes", summary.groupedEpisodes);
  count("UngroupedEpisodes", summary.ungroupedEpisodes);
  count("EpisodesWithoutHrg",
        summary.episodes - summary.groupedEpisodes - summary.ungroupedEpisodes);
  count("SpellsWithHrg", summary.spellsWithHrg);
  count("UngroupedSpells", summary.ungroupedSpells);
  count("TrimmedCells", summary.trimmedCells);
  count("DottedCodes", summary.dottedCodes);
  tally("JsonNumbers", summary.jsonNumbers, all);
  tally("UnknownModes", summary.unknownModes, all);
  tally("ErrorsByMessage", summary.errorsByMessage, all);
  const size_t more = tally("ErrorsByFieldValue", summary.errorsByFieldValue, kTopErrorCount);
  count("ErrorsByFieldValueNotListed", static_cast<long>(more));
  tally("EpisodeHrgs", summary.episodeHrgs, all);
  tally("SpellHrgs", summary.spellHrgs, all);
  writer.EndObject();
}

std::string CanonicalModeName(std::string_view name, const std::vector<std::string>& modes) {
  const std::string wanted =
      UpperCase(name) == kRenalAlias ? std::string(kRenalMode) : UpperCase(name);
  for (const std::string& mode : modes) {
    if (UpperCase(mode) == wanted) return mode;
  }
  return {};
}

}  // namespace hrg::cli
