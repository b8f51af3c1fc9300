#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace hrg::cli {

// Counts over the responses of a batch. One object per worker thread; merged
// at the end.
struct BatchSummary {
  long cases = 0;
  long unusableCases = 0;  // input that could not be made into a request
  long successfulCases = 0;
  long episodes = 0;
  long groupedEpisodes = 0;    // "HRG" set and not "UZ01Z"
  long ungroupedEpisodes = 0;  // "HRG" is "UZ01Z"
  long spellsWithHrg = 0;      // spell-level "HRG" in the response
  long ungroupedSpells = 0;
  std::map<std::string, long> errorsByMessage;
  std::map<std::string, long> episodeHrgs;
  std::map<std::string, long> spellHrgs;

  void AddResponse(std::string_view response);
  void AddUnusable();
  void Merge(const BatchSummary& other);
};

// The summary for a person: counts, errors by message, the most frequent
// HRGs, time and throughput.
void PrintSummary(std::ostream& out, const BatchSummary& summary, double seconds);

}  // namespace hrg::cli
