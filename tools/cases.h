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
  // JSON Lines input: the line as read, made into `request` (or an input
  // error) by CompleteCase, so that the check runs on the worker threads.
  std::string rawLine;
};

// Turns the raw line of a JSON Lines case into its request or input error;
// with a mode, a request that names no "Group" is given that mode. Does
// nothing for a case without a raw line.
void CompleteCase(Case& pending, const std::string& mode);

// Reads cases one by one. Next returns false at the end of the input.
class CaseSource {
 public:
  virtual ~CaseSource() = default;
  virtual bool Next(Case& next) = 0;
};

// One full request per line; blank lines are skipped. The cases it gives are
// completed by CompleteCase.
std::unique_ptr<CaseSource> MakeJsonLinesSource(std::istream& input);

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

// Writes one output record per case, in the order given.
class CaseSink {
 public:
  virtual ~CaseSink() = default;
  virtual void Write(const Case& done, std::string_view response) = 0;
};

// The plug-in's responses, one per line; a case whose input was unusable
// gets a record of the same shape whose error says why, with its line.
std::unique_ptr<CaseSink> MakeJsonLinesSink(std::ostream& output);

// One row per episode with the episode output fields, the spell output
// fields (prefixed "Spell_") and the errors of both.
std::unique_ptr<CaseSink> MakeCsvSink(std::ostream& output, const ModeFields& fields,
                                      const CsvInputOptions& extras);

// The record written for a case whose input was unusable.
std::string UnusableInputRecord(const Case& unusable);

}  // namespace hrg::cli
