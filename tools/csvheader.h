#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hrg::cli {

// An input field of a mode, as the schema lists it.
struct InputField {
  std::string name;
  bool isArray = false;
};

// The largest element number of a numbered array column ("Diagnosis_12"):
// a larger one is refused rather than making every row an array of that
// many blank elements. The Python package (hrg.csvformat) has the same limit.
inline constexpr size_t kMaximumArrayElement = 100000;

// What the header of a CSV input is read against.
struct CsvHeaderRules {
  std::string mode;
  std::vector<InputField> fields;         // the mode's input episode fields
  std::string spellIdColumn = "SpellId";  // empty: every row is a spell of its own
  bool spellIdColumnGiven = false;        // a missing column is then an error
  std::vector<std::string> keepColumns;
  bool keepAll = false;
  bool strict = false;  // a column that is nothing to the mode is an error
  char separator = 0;   // 0: the one that splits the header into known names
};

// What one header column holds.
struct CsvColumn {
  enum class Role { Ignored, SpellId, Item, ArrayElement, ArrayList };
  Role role = Role::Ignored;
  std::string name;  // the field's name as the mode spells it (Ignored: the header's)
  size_t index = 0;  // ArrayElement: 1-based element number
};

// The header as read: the separator, each column's role, the columns copied
// to the output and what the user should be told about the columns.
struct CsvHeader {
  char separator = ',';
  std::vector<CsvColumn> columns;
  long spellIdIndex = -1;
  std::vector<size_t> kept;            // indexes of the columns copied to the output, in order
  std::vector<std::string> keptNames;  // their names in the header
  std::vector<std::string> warnings;
};

// Reads the header record `text` (as CsvReader::text gives it, before it is
// split). Cells are trimmed; field names match exactly, else without regard
// to case when only one field matches. Throws std::runtime_error, with what
// to do, for a header that cannot be used.
CsvHeader ReadCsvHeader(std::string_view text, const CsvHeaderRules& rules);

// "tab" for a tab, else the character quoted ("';'").
std::string SeparatorName(char separator);

}  // namespace hrg::cli
