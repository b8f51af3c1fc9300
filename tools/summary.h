#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tally.h"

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
  Tally errorsByMessage;
  Tally episodeHrgs;
  Tally spellHrgs;

  void AddResponse(std::string_view response);
  void AddUnusable();
  void Merge(const BatchSummary& other);

  // What reading a response needs, kept from one response to the next so
  // that reading one allocates nothing once the buffers have grown: a copy
  // of the response, which is read in place (its texts are unescaped where
  // they stand), what it adds (held back until the whole response has been
  // read, since one that is not valid JSON adds nothing but the case) and
  // where the reader is in its nesting.
  struct ReadingState {
    struct Counted {
      uint8_t tally;          // which tally the text adds to
      std::string_view text;  // in `copy`
    };
    struct Frame {
      uint8_t role;
      uint8_t seen = 0;  // the members met so far (only the first of a name counts)
      uint8_t next = 0;  // what the value after the last name is
      bool messageCounted = false;
    };
    bool rootIsObject = false;
    bool success = false;
    long episodes = 0;
    std::string copy;
    std::vector<Counted> counted;
    std::vector<Frame> frames;
  };
  ReadingState reading;
};

// The summary for a person: counts, errors by message, the most frequent
// HRGs, time and throughput.
void PrintSummary(std::ostream& out, const BatchSummary& summary, double seconds);

}  // namespace hrg::cli
