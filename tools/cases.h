#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"
#include "csvheader.h"

namespace hrg::cli {

// Where one CSV row stands in its input: its record number (the header is
// record 1) and the line it starts on, which differ once a quoted cell has
// held a line break.
struct RowPlace {
  long record = 0;
  long line = 0;
};

// "line 7", or "record 5 (line 7)" where the two differ.
std::string PlaceText(const RowPlace& place);

// One case of a batch: the request built from the input, or the reason the
// input could not be made into one.
struct Case {
  long line = 0;               // JSON Lines: the line; CSV: the record of the first row
  std::vector<RowPlace> rows;  // CSV input: where each episode row stands
  std::string spellId;
  std::string request;  // the JSON request; empty when inputError is set
  std::string inputError;
  // Faults of the input that do not stop the case from being grouped; the
  // output adds each to the spell's "Errors" under the field INPUT.
  std::vector<std::string> inputNotes;
  bool unknownMode = false;  // the request names a mode the plug-in does not have
  long trimmedCells = 0;     // CSV cells that had blanks around them, trimmed
  // The input as read, made into `request` (or an input error) by the
  // source's Complete, so that this work runs on the worker threads: the line
  // of a JSON Lines case, the rows of a CSV spell (which stay, for the
  // columns the output copies).
  std::string rawLine;
  std::vector<CsvRecord> rawRows;
};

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

// The "Group" of a request when it is a string, else empty.
std::string GroupOf(std::string_view request);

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

// The input and output fields of one mode, as the schema lists them
// (without the fixed output "Id" and "Errors").
struct ModeFields {
  std::vector<InputField> episodeInputs;  // with the leading "Id"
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
  // it needs only the response, and the case's inputError, line and
  // unknownMode).
  virtual bool usesSpellId() const = 0;
};

// The plug-in's responses, one per line; a case whose input was unusable
// gets a record of the same shape whose error says why, with its "Line", and
// the answer to a request naming an unknown mode gets its "Line" too.
std::unique_ptr<CaseSink> MakeJsonLinesSink();

// The record written for a case whose input was unusable.
std::string UnusableInputRecord(const Case& unusable);

// `response` with one INPUT error per note added to the end of its spell
// "Errors" (created after "Success" when it has none); the response as it is
// when it is not a JSON object.
std::string WithInputErrors(std::string_view response, const std::vector<std::string>& notes);

// The field of the errors the tool itself files.
inline constexpr const char* kInputField = "INPUT";

}  // namespace hrg::cli
