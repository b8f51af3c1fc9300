#pragma once

#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"

namespace hrg::cli {

// One case of a batch: the request built from the input, or the reason the
// input could not be made into one.
struct Case {
  long line = 0;               // input line on which the case starts
  std::vector<long> rowLines;  // CSV input: the line of each episode row
  std::string spellId;
  std::string request;  // the JSON request; empty when inputError is set
  std::string inputError;
  // The input as read, made into `request` (or an input error) by the
  // source's Complete, so that this work runs on the worker threads: the line
  // of a JSON Lines case, the rows of a CSV spell.
  std::string rawLine;
  std::vector<CsvRecord> rawRows;
};

// Spreadsheet programs often start a UTF-8 text with a byte order mark: an
// input may begin with one, and it is not part of the first line or cell.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The plug-in's whole answer to a request it cannot read at all, and what a
// batch says of such a case; what it says of a case whose response no buffer
// the tool allows holds.
inline constexpr std::string_view kRejectedResponse = "{}";
inline constexpr const char* kRejectedMessage =
    "the plug-in did not accept the request (\"Group\" must be a string naming a mode)";
inline constexpr const char* kResponseTooLargeMessage = "the response is too large";

// A request names its mode with this key: a line without it never names one.
inline constexpr std::string_view kGroupKey = "\"Group\"";

// An input error of line `line`: "line N: " and the message.
std::string LineError(long line, std::string_view message);

// Turns the raw line of a JSON Lines case into its request or input error;
// with a mode, a request that names no "Group" is given that mode. Does
// nothing for a case without a raw line.
void CompleteCase(Case& pending, const std::string& mode);

// Reads cases one by one. Next returns false at the end of the input; the
// case it gives is made into its request by Complete, which may be called
// from many threads at once and does nothing for a case already complete.
// (JSON Lines input is read in blocks of lines instead, see lineblocks.h,
// and its lines are completed by CompleteCase.)
class CaseSource {
 public:
  virtual ~CaseSource() = default;
  virtual bool Next(Case& next) = 0;
  virtual void Complete(Case& pending) const = 0;
};

// What a CSV input holds besides the items: the column of the spell
// identifier and the extra items to ask the plug-in for.
struct CsvInputOptions {
  std::string mode;
  std::string spellIdColumn = "SpellId";
  std::vector<std::string> extraSpellItems;
  std::vector<std::string> extraEpisodeItems;
};

// One row per episode; consecutive rows with the same non-empty spell
// identifier form a spell. Throws std::runtime_error for an unusable header.
std::unique_ptr<CaseSource> MakeCsvSource(std::istream& input, const CsvInputOptions& options);

// The output fields of one mode, as the schema lists them (without the fixed
// "Id" and "Errors").
struct ModeFields {
  std::vector<std::string> spellFields;
  std::vector<std::string> episodeFields;
};
std::map<std::string, ModeFields> ReadModeFields(const std::string& schema);

// Turns cases into output records. Append is const and may be called from
// many threads at once.
class CaseSink {
 public:
  virtual ~CaseSink() = default;
  // What the output starts with (the CSV header), empty for none.
  virtual std::string Header() const = 0;
  // Appends the output record (or CSV rows) of one case to `out`.
  virtual void Append(std::string& out, const Case& done, std::string_view response) const = 0;
  // Whether Append reads the spell "Id" of a case that has a response (else
  // it needs only the response, and the case's inputError and line).
  virtual bool usesSpellId() const = 0;
};

// The plug-in's responses, one per line; a case whose input was unusable
// gets a record of the same shape whose error says why, with its line.
std::unique_ptr<CaseSink> MakeJsonLinesSink();

// One row per episode with the episode output fields, the spell output
// fields (prefixed "Spell_") and the errors of both.
std::unique_ptr<CaseSink> MakeCsvSink(const ModeFields& fields, const CsvInputOptions& extras);

// The record written for a case whose input was unusable.
std::string UnusableInputRecord(const Case& unusable);

}  // namespace hrg::cli
