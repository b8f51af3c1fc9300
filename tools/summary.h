#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"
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
  long trimmedCells = 0;  // CSV cells with blanks around them
  long dottedCodes = 0;   // invalid diagnosis and procedure codes that hold a dot
  std::string dottedExample;
  Tally errorsByMessage;
  Tally errorsByFieldValue;  // "Field 'value': message", "Field: message" without a value
  Tally episodeHrgs;
  Tally spellHrgs;
  Tally jsonNumbers;   // request items given as JSON numbers, by item name
  Tally unknownModes;  // the "Group" of requests naming no mode of the plug-in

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
    struct Error {
      std::string_view message, field, value;  // in `copy`
    };
    struct Frame {
      uint8_t role;
      uint8_t seen = 0;                // the members met so far (only the first of a name counts)
      uint8_t next = 0;                // what the value after the last name is
      std::string_view errorTexts[3];  // of an error: its message, field and value
    };
    bool rootIsObject = false;
    bool success = false;
    long episodes = 0;
    std::string copy;
    std::vector<Counted> counted;
    std::vector<Error> errors;
    std::vector<Frame> frames;
    std::string errorText;  // an error's "Field 'value': message", made for its tally
  };
  ReadingState reading;

 private:
  void AddError(const ReadingState::Error& error);
};

// What the summary says besides the counts.
struct SummaryContext {
  std::vector<std::string> modes;  // the plug-in's
  bool numbersCoerced = false;     // JSON numbers were given to the plug-in as their text
};

// The summary for a person: counts, errors by message and by field and
// value, the most frequent HRGs, what the input held that the plug-in reads
// as blank or does not know, time and throughput.
void PrintSummary(std::ostream& out, const BatchSummary& summary, double seconds,
                  const SummaryContext& context);

// The summary's counts as the member "Counts" of the object being written:
// the cases, episodes and spells and how many were grouped, then each tally
// as an object from text to count, most frequent first (the errors by field
// and value only as many as the summary shows, with how many more there
// were).
void WriteSummaryCounts(PrettyJsonWriter& writer, const BatchSummary& summary);

// The registered mode `name` stands for: the one of `modes` with the same
// name in any letter case, or for "RENAL" (the plug-in's own message names
// the renal mode so) "NRD". Empty when there is none.
std::string CanonicalModeName(std::string_view name, const std::vector<std::string>& modes);

}  // namespace hrg::cli
