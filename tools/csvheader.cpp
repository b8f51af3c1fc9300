/*
 * Turns the header text of a CSV input into a CsvHeader: the separator, a role for each column,
 * the columns to copy and the warnings. The separator is settled first, by trial splits when none
 * was asked for, because the cells depend on it. HeaderReader then matches each cell against the
 * spell identifier and the mode's fields, and the checks refuse headers that are ambiguous or read
 * with the wrong separator. What is left over is reported as warnings, while an unusable header
 * ends in std::runtime_error.
 */
#include "csvheader.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <stdexcept>

#include "csv.h"
#include "names.h"

namespace hrg::cli {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

// The one name of `names` that is `wanted`: the same text, else the only one
// that differs from it in letter case alone.
template <typename Names, typename NameOf>
std::optional<size_t> FindName(const Names& names, std::string_view wanted, NameOf nameOf) {
  std::optional<size_t> found;
  int matches = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    // The view must point into the element itself, so nameOf has to return a view of stored text,
    // not of a temporary string.
    const std::string_view name = nameOf(names[i]);
    // An exact match wins even after matches by case alone. Among "age" and "AGE", "AGE" gives
    // index 1, while "Age" gives nothing because two names fit equally well.
    if (name == wanted) return i;
    if (SameIgnoringCase(name, wanted)) {
      found = i;
      ++matches;
    }
  }
  return matches == 1 ? found : std::nullopt;
}

// "Diagnosis_12": the text before the last underscore and the number after
// it; false when there is no underscore with text after it.
bool SplitNumbered(std::string_view cell, std::string_view& base, std::string_view& suffix) {
  // Splitting at the last underscore lets a field name hold underscores itself: "A_B_2" gives
  // "A_B" and "2". The suffix is not checked to be a number here; FieldColumn does that.
  const size_t underscore = cell.rfind('_');
  if (underscore == std::string_view::npos || underscore == 0 || underscore + 1 == cell.size()) {
    return false;
  }
  base = cell.substr(0, underscore);
  suffix = cell.substr(underscore + 1);
  return true;
}

// Levenshtein distance kept in a single row: before row i is written, row[j] is the distance from
// the first i - 1 characters of a to the first j of b. The old value must be saved in diagonal
// before it is overwritten, since the next column needs it.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// How near `name` is to `field` without regard to case: 1 when one starts
// with the other (at least three letters), 1 + the edit distance when that is
// small for the field's length; 0 when they are not near.
size_t Nearness(std::string_view name, std::string_view field) {
  const std::string lowerName = LowerCase(name), lowerField = LowerCase(field);
  const size_t shorter = std::min(lowerName.size(), lowerField.size());
  // A shortened name is near however much is cut off: "Diag" is five edits from "Diagnosis" and
  // would fail the distance test below.
  if (shorter >= 3 && (lowerName.starts_with(lowerField) || lowerField.starts_with(lowerName))) {
    return 1;
  }
  const size_t distance = EditDistance(lowerName, lowerField);
  // A quarter of the field's length is allowed, but at least one edit: 2 for "Diagnosis" (9 / 4),
  // 1 for "Age". Adding 1 keeps 0 free to mean "not near".
  return distance <= std::max<size_t>(1, lowerField.size() / 4) ? 1 + distance : 0;
}

std::vector<std::string> HeaderCells(std::string_view text, char separator) {
  std::vector<std::string> cells;
  SplitCsvRecord(text, separator, cells);
  // The mark goes before the trimming, so blanks that follow it are trimmed too. Left in place, it
  // would keep the first column from matching its field.
  if (cells.front().starts_with(kByteOrderMark)) cells.front().erase(0, kByteOrderMark.size());
  for (std::string& cell : cells) cell = std::string(TrimmedCell(cell));
  return cells;
}

// Gives header cells their meaning under one set of rules. It has no state of its own beyond a
// reference to the rules, so the same reader serves the trial splits and the final reading; the
// rules must outlive it.
class HeaderReader {
 public:
  explicit HeaderReader(const CsvHeaderRules& rules) : rules_(rules) {}

  // Reads the header split at `separator`; columns only, no checks.
  std::vector<CsvColumn> Columns(const std::vector<std::string>& cells) const {
    const std::optional<size_t> spellId =
        rules_.spellIdColumn.empty() ? std::nullopt : FindName(cells, rules_.spellIdColumn, Self);
    std::vector<CsvColumn> columns;
    for (size_t i = 0; i < cells.size(); ++i) {
      CsvColumn column;
      // An empty optional equals no index, so without a spell identifier every cell goes to
      // FieldColumn. The identifier is tested first and thus wins over a field of the same name.
      if (spellId == i) {
        column.role = CsvColumn::Role::SpellId;
        column.name = rules_.spellIdColumn;
      } else {
        column = FieldColumn(cells[i]);
      }
      columns.push_back(std::move(column));
    }
    return columns;
  }

  // The number of columns that are fields of the mode.
  static size_t FieldCount(const std::vector<CsvColumn>& columns) {
    return static_cast<size_t>(std::count_if(columns.begin(), columns.end(), [](const auto& c) {
      return c.role != CsvColumn::Role::Ignored && c.role != CsvColumn::Role::SpellId;
    }));
  }

  // The number of columns the header gives meaning to when split at
  // `separator` (fields and the spell identifier); 0 when that split is not
  // a header the tool can read.
  size_t KnownCount(std::string_view text, char separator) const {
    // FieldColumn throws for a bad element number. In a trial split that only rules the separator
    // out; if the separator is used after all, the Columns call in ReadCsvHeader throws the
    // message to the user.
    try {
      const std::vector<CsvColumn> columns = Columns(HeaderCells(text, separator));
      return static_cast<size_t>(std::count_if(columns.begin(), columns.end(), [](const auto& c) {
        return c.role != CsvColumn::Role::Ignored;
      }));
    } catch (const std::runtime_error&) {
      return 0;
    }
  }

  // The nearest field to an ignored column's name ("Diag_1" and "Diag1":
  // "Diagnosis_1"), empty when none is near.
  std::string Suggestion(std::string_view cell) const {
    std::string_view base = cell, suffix;
    // The position after the last non-digit. For a cell of digits only, or an empty one, npos + 1
    // wraps to 0, and the cell does not count as numbered.
    const size_t digits = cell.find_last_not_of("0123456789") + 1;
    const bool numbered = digits > 0 && digits < cell.size();
    if (numbered) {
      // Drops one underscore before the digits, so "Diag_12" and "Diag12" both give the base
      // "Diag" and the suffix "12". A lone underscore is kept, so the base is not empty.
      base = cell.substr(0, cell[digits - 1] == '_' && digits > 1 ? digits - 1 : digits);
      suffix = cell.substr(digits);
    }
    size_t best = 0;
    std::string suggestion;
    for (const InputField& field : rules_.fields) {
      if (numbered && !field.isArray) continue;
      const size_t nearness = Nearness(base, field.name);
      // Only a strictly nearer field replaces the one found, so on a tie the first in the order of
      // the rules stays.
      if (nearness == 0 || (best != 0 && nearness >= best)) continue;
      best = nearness;
      suggestion = numbered ? field.name + "_" + std::string(suffix) : field.name;
    }
    return suggestion;
  }

 private:
  static std::string_view Self(const std::string& text) { return text; }
  static std::string_view NameOf(const InputField& field) { return field.name; }

  CsvColumn FieldColumn(const std::string& cell) const {
    CsvColumn column;
    column.name = cell;
    // The whole cell is tried before it is split at an underscore, so a field whose own name ends
    // in a number is found as itself and not read as an array element.
    if (const auto field = FindName(rules_.fields, cell, NameOf)) {
      column.name = rules_.fields[*field].name;
      column.role =
          rules_.fields[*field].isArray ? CsvColumn::Role::ArrayList : CsvColumn::Role::Item;
      return column;
    }
    std::string_view base, suffix;
    if (!SplitNumbered(cell, base, suffix)) return column;
    const auto field = FindName(rules_.fields, base, NameOf);
    // A number after a field that is not an array is no error: with a plain field "Age", the
    // column "Age_2" is simply ignored.
    if (!field || !rules_.fields[*field].isArray) return column;
    const std::string& name = rules_.fields[*field].name;
    size_t index = 0;
    const auto parsed = std::from_chars(suffix.data(), suffix.data() + suffix.size(), index);
    // The whole suffix must be a number from 1 up. With an array field "Diagnosis", this refuses
    // "Diagnosis_0", "Diagnosis_x", "Diagnosis_2a" (parsing stops at the a) and a number too large
    // for size_t.
    if (parsed.ec != std::errc() || parsed.ptr != suffix.data() + suffix.size() || index == 0) {
      throw std::runtime_error("CSV column \"" + cell + "\": array elements are numbered from 1, " +
                               "as in \"" + name + "_1\"");
    }
    if (index > kMaximumArrayElement) {
      throw std::runtime_error("CSV column \"" + cell + "\": elements are numbered up to " +
                               std::to_string(kMaximumArrayElement));
    }
    column.role = CsvColumn::Role::ArrayElement;
    column.name = name;
    column.index = index;
    return column;
  }

  const CsvHeaderRules& rules_;
};

// "ignored columns: AGE, Diag_1; did you mean Age, Diagnosis_1?", naming the
// column of each suggestion when not every column has one.
std::string IgnoredColumnsText(const std::vector<std::string>& ignored,
                               const std::vector<std::string>& suggestions) {
  // Both lists run in parallel, an empty suggestion meaning none. With one column of two left
  // without, the text reads "did you mean Diagnosis_1 for Diag_1?", so the reader can tell which
  // column is meant.
  const bool forEvery = std::find(suggestions.begin(), suggestions.end(), "") == suggestions.end();
  std::vector<std::string> offered;
  for (size_t i = 0; i < ignored.size(); ++i) {
    if (suggestions[i].empty()) continue;
    offered.push_back(forEvery ? suggestions[i] : suggestions[i] + " for " + ignored[i]);
  }
  std::string text = "ignored columns: " + Joined(ignored);
  if (!offered.empty()) text += "; did you mean " + Joined(offered) + "?";
  return text;
}

// Refuses a header in which two columns would fill the same place. Equal texts are caught by name;
// different texts by field and element number, such as "Age" with "AGE", or "Diagnosis_1" with
// "Diagnosis_01". An array named without a number has index 0, so it does not clash with its
// numbered elements here.
void CheckDuplicates(const std::vector<std::string>& cells, const std::vector<CsvColumn>& columns) {
  std::set<std::string> names;
  std::set<std::pair<std::string, size_t>> fields;
  for (size_t i = 0; i < cells.size(); ++i) {
    // A separator at the end of the header is enough to cause this: "Age,Sex," has a third, empty
    // cell.
    if (cells[i].empty()) throw std::runtime_error("the CSV header has an empty column name");
    if (!names.insert(cells[i]).second) {
      throw std::runtime_error("the CSV header names column \"" + cells[i] + "\" twice");
    }
    if (columns[i].role == CsvColumn::Role::Ignored) continue;
    if (!fields.emplace(columns[i].name, columns[i].index).second) {
      throw std::runtime_error(
          "CSV column \"" + cells[i] + "\" gives " + columns[i].name +
          (columns[i].index > 0 ? "_" + std::to_string(columns[i].index) : "") + " a second time");
    }
  }
}

// The separator of the header: the one asked for, else the one that splits
// it into the most fields of the mode (the comma when none does better).
char ChooseSeparator(std::string_view text, const CsvHeaderRules& rules,
                     const HeaderReader& reader) {
  if (rules.separator != 0) return rules.separator;
  char best = kCsvSeparators[0];
  size_t bestCount = 0;
  for (const char separator : kCsvSeparators) {
    const size_t count = reader.KnownCount(text, separator);
    // Only a higher count replaces the best, so ties go to the earlier separator. With fields Age
    // and Sex, "Age;Sex" counts 0 for the comma, being one unknown name, and 2 for the semicolon.
    if (count > bestCount) {
      best = separator;
      bestCount = count;
    }
  }
  return best;
}

// A header of one column that another separator splits into fields: the
// file is read with the wrong separator, and every row would be one cell.
void CheckOneColumn(std::string_view text, const CsvHeader& header, const HeaderReader& reader) {
  if (header.columns.size() != 1) return;
  for (const char separator : kCsvSeparators) {
    if (separator == header.separator) continue;
    // Two known names are asked for, as one could be chance. When the separator was chosen by
    // count, such a split would already have won, so this concerns a separator given by the user.
    if (reader.KnownCount(text, separator) >= 2) {
      throw std::runtime_error("the CSV header is one column, \"" + std::string(text) +
                               "\", but its names are separated by " + SeparatorName(separator) +
                               ": give --delimiter " + SeparatorName(separator));
    }
  }
}

void FindKeptColumns(const std::vector<std::string>& cells, const CsvHeaderRules& rules,
                     CsvHeader& header) {
  std::vector<bool> taken(cells.size(), false);
  auto keep = [&](size_t index) {
    // A column asked for twice, perhaps in different letter case, is copied once, at its first
    // place. The order is that of the request: "Sex" then "Age" on the header "Age,Sex" gives the
    // indexes 1 and 0.
    if (taken[index]) return;
    taken[index] = true;
    header.kept.push_back(index);
    header.keptNames.push_back(cells[index]);
  };
  if (rules.keepAll) {
    for (size_t i = 0; i < cells.size(); ++i) keep(i);
    return;
  }
  for (const std::string& wanted : rules.keepColumns) {
    const auto found = FindName(cells, std::string(TrimmedCell(wanted)),
                                [](const std::string& c) { return std::string_view(c); });
    if (!found)
      throw std::runtime_error("--keep-columns: the CSV header has no column \"" + wanted + "\"");
    keep(*found);
  }
}

}  // namespace

std::string SeparatorName(char separator) {
  return separator == '\t' ? "tab" : "'" + std::string(1, separator) + "'";
}

CsvHeader ReadCsvHeader(std::string_view text, const CsvHeaderRules& rules) {
  const HeaderReader reader(rules);
  CsvHeader header;
  header.separator = ChooseSeparator(text, rules, reader);
  const std::vector<std::string> cells = HeaderCells(text, header.separator);
  header.columns = reader.Columns(cells);
  // Comes before the test for a header without fields, so a wrong separator is named as the cause
  // instead of the vaguer message that no column is an input field.
  CheckOneColumn(text, header, reader);
  CheckDuplicates(cells, header.columns);
  FindKeptColumns(cells, rules, header);

  std::vector<std::string> ignored, suggestions, caseMatches;
  for (size_t i = 0; i < cells.size(); ++i) {
    const CsvColumn& column = header.columns[i];
    if (column.role == CsvColumn::Role::SpellId) header.spellIdIndex = static_cast<long>(i);
    const bool kept = std::find(header.kept.begin(), header.kept.end(), i) != header.kept.end();
    if (column.role == CsvColumn::Role::Ignored) {
      // A column that is copied to the output has a use, so it is neither warned about nor refused
      // under strict.
      if (kept) continue;
      ignored.push_back(cells[i]);
      suggestions.push_back(reader.Suggestion(cells[i]));
      continue;
    }
    // Rebuilds the name as the mode spells it, to tell the user of each column that matched under
    // another spelling, for example "AGE as Age".
    const std::string canonical = column.role == CsvColumn::Role::ArrayElement
                                      ? column.name + "_" + std::to_string(column.index)
                                      : column.name;
    if (canonical != cells[i]) caseMatches.push_back(cells[i] + " as " + canonical);
  }
  // Only a name the user gave is required. If the default one is missing, spellIdIndex stays -1
  // and reading goes on.
  if (rules.spellIdColumnGiven && !rules.spellIdColumn.empty() && header.spellIdIndex < 0) {
    throw std::runtime_error("--spell-id-column: the CSV header has no column \"" +
                             rules.spellIdColumn + "\"");
  }
  // The spell identifier does not count as a field, so a header that holds nothing else is refused
  // too.
  if (HeaderReader::FieldCount(header.columns) == 0) {
    throw std::runtime_error("no column of the CSV header is an input field of mode " + rules.mode +
                             " (the header: \"" + std::string(text) + "\")");
  }
  if (!ignored.empty()) {
    const std::string text = IgnoredColumnsText(ignored, suggestions);
    // Strict turns the same text into an error. Matches by letter case, below, remain warnings
    // even then.
    if (rules.strict) throw std::runtime_error(text + " (--strict)");
    header.warnings.push_back(text);
  }
  if (!caseMatches.empty()) {
    header.warnings.push_back("columns matched without regard to case: " + Joined(caseMatches));
  }
  return header;
}

}  // namespace hrg::cli
