#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cases.h"
#include "hrgtexts.h"

namespace hrg::cli {

// What the CSV output holds besides the mode's fields.
struct CsvOutputOptions {
  char separator = ',';
  std::vector<size_t> keptColumns;     // input columns copied, by index (CSV input only)
  std::vector<std::string> keptNames;  // their names in the input header
  std::vector<std::string> extraSpellItems;
  std::vector<std::string> extraEpisodeItems;
  HrgTexts hrgTexts;  // the texts of the HRG_Text columns
};

// One row per episode: where it stands in the input, the kept input
// columns, the episode output fields, the spell output fields (prefixed
// "Spell_") and the errors of both; docs/fields.md gives the column order.
std::unique_ptr<CaseSink> MakeCsvSink(const ModeFields& fields, const CsvOutputOptions& options);

// The names of the CSV output's columns, in order.
std::vector<std::string> CsvOutputColumns(const ModeFields& fields,
                                          const CsvOutputOptions& options);

}  // namespace hrg::cli
