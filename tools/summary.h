#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hrg::cli {

// Counts by text, searched with the text a response holds without making a
// string of it: every case adds to these, so a look-up must cost no more
// than a hash.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};
using Tally = std::unordered_map<std::string, long, TextHash, std::equal_to<>>;

// Counts over the responses of a batch. The worker that groups a chunk of
// cases counts them in the chunk's own summary, and the writing thread merges
// that into the batch's summary when it writes the chunk.
struct BatchSummary {
  long cases = 0;
  long unusableCases = 0;  // input that could not be made into a request
  long successfulCases = 0;
  long episodes = 0;
  long groupedEpisodes = 0;    // "HRG" set and not "UZ01Z"
  long ungroupedEpisodes = 0;  // "HRG" is "UZ01Z"
  long spellsWithHrg = 0;      // spell-level "HRG" in the response
  long ungroupedSpells = 0;
  Tally errorsByMessage;
  Tally episodeHrgs;
  Tally spellHrgs;
  // The HRGs of the responses added, in their order, tallied only when this
  // summary is merged into another. A national batch holds tens of thousands
  // of distinct HRGs: a tally of them per worker, searched for every episode,
  // took several megabytes of cache per worker and a miss or two per search,
  // where a chunk's few hundred codes are appended in a line or two and
  // tallied once, by the one thread that merges.
  std::vector<std::string> newEpisodeHrgs;
  std::vector<std::string> newSpellHrgs;

  void AddResponse(std::string_view response);
  void AddUnusable();
  // Adds the counts and tallies of `other`, and tallies its new HRGs.
  void Merge(const BatchSummary& other);
  // Back to no cases, keeping the room the lists have taken.
  void Clear();
};

// The summary for a person: counts, errors by message, the most frequent
// HRGs, time and throughput.
void PrintSummary(std::ostream& out, const BatchSummary& summary, double seconds);

}  // namespace hrg::cli
