#include "summary.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace hrg::cli {
namespace {

constexpr const char* kUngroupedHrg = "UZ01Z";
constexpr size_t kTopCount = 10;
constexpr const char* kUnusableMessage = "unusable input";

const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

void Add(Tally& counts, std::string_view key, long count = 1) {
  const auto found = counts.find(key);
  if (found != counts.end()) {
    found->second += count;
  } else {
    counts.emplace(key, count);
  }
}

void CountErrors(const rapidjson::Value& record, Tally& byMessage) {
  const rapidjson::Value* errors = Member(record, "Errors");
  if (errors == nullptr || !errors->IsArray()) return;
  for (const rapidjson::Value& error : errors->GetArray()) {
    const rapidjson::Value* message = Member(error, "Message");
    Add(byMessage, message != nullptr && message->IsString()
                       ? std::string_view(message->GetString(), message->GetStringLength())
                       : std::string_view());
  }
}

const char* HrgOf(const rapidjson::Value& record) {
  const rapidjson::Value* hrg = Member(record, "HRG");
  return hrg != nullptr && hrg->IsString() ? hrg->GetString() : nullptr;
}

void Merge(Tally& into, const Tally& from) {
  for (const auto& [key, count] : from) Add(into, key, count);
}

// Entries by falling count, ties by key.
std::vector<std::pair<std::string, long>> Ranked(const Tally& counts) {
  std::vector<std::pair<std::string, long>> ranked(counts.begin(), counts.end());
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
  rapidjson::Document document;
  document.Parse(response.data(), response.size());
  if (document.HasParseError() || !document.IsObject()) return;
  const rapidjson::Value* success = Member(document, "Success");
  if (success != nullptr && success->IsBool() && success->GetBool()) ++successfulCases;
  CountErrors(document, errorsByMessage);
  if (const char* hrg = HrgOf(document)) {
    ++spellsWithHrg;
    Add(spellHrgs, hrg);
    if (std::string_view(hrg) == kUngroupedHrg) ++ungroupedSpells;
  }
  const rapidjson::Value* list = Member(document, "Episodes");
  if (list == nullptr || !list->IsArray()) return;
  for (const rapidjson::Value& episode : list->GetArray()) {
    ++episodes;
    CountErrors(episode, errorsByMessage);
    const char* hrg = HrgOf(episode);
    if (hrg == nullptr || *hrg == '\0') continue;
    Add(episodeHrgs, hrg);
    if (std::string_view(hrg) == kUngroupedHrg) {
      ++ungroupedEpisodes;
    } else {
      ++groupedEpisodes;
    }
  }
}

void BatchSummary::AddUnusable() {
  ++cases;
  ++unusableCases;
  Add(errorsByMessage, kUnusableMessage);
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
  cli::Merge(errorsByMessage, other.errorsByMessage);
  cli::Merge(episodeHrgs, other.episodeHrgs);
  cli::Merge(spellHrgs, other.spellHrgs);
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
