/*
 * Turns CSV rows into cases, one per spell, each ending up with a JSON request. Construction reads
 * the header and then either one row ahead (sorted) or the whole input (unsorted). Next hands out
 * a spell's raw rows with their identifier and place, without checking them. Complete checks those
 * rows afterwards and, if all of them fit the header, writes the request, so it needs a case that
 * Next has filled. The row read ahead, the started identifiers and the collected spells change
 * only during construction and in Next; completing a case reads just the header and the options.
 */
#include "csvsource.h"

#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "json.h"

namespace hrg::cli {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr char kArraySeparator = ';';

void WriteStringArray(Writer& writer, std::string_view name,
                      const std::vector<std::string>& items) {
  WriteString(writer, name);
  writer.StartArray();
  for (const std::string& item : items) WriteString(writer, item);
  writer.EndArray();
}

class CsvSource : public CsvCaseSource {
 public:
  CsvSource(std::istream& input, CsvInputOptions options)
      : reader_(input), options_(std::move(options)) {
    CsvRecord first;
    if (!reader_.Next(first)) throw std::runtime_error("the CSV input is empty (no header)");
    if (!first.error.empty()) throw std::runtime_error("the CSV header: " + first.error);
    // The header is parsed from the record's raw text, not from its cells, because the separator
    // is known only afterwards. It has to reach the reader before the first data row is read, or
    // that row would be split with the wrong one.
    header_ = ReadCsvHeader(reader_.text(), options_.header);
    reader_.setSeparator(header_.separator);
    if (options_.unsorted) {
      CollectSpells();
    } else {
      havePending_ = ReadRow(pending_);
    }
  }

  const CsvHeader& header() const override { return header_; }
  const ContinuedSpells& continued() const override { return continued_; }

  bool Next(Case& next) override {
    std::vector<CsvRecord> rows;
    if (options_.unsorted) {
      if (nextCollected_ == collected_.size()) return false;
      // Moving the rows out empties this slot, so a collected spell can be handed out only once.
      rows = std::move(collected_[nextCollected_++]);
    } else {
      if (!havePending_) return false;
      rows = NextSortedSpell();
    }
    next = Case{};
    next.spellId = SpellIdOf(rows.front());
    next.line = rows.front().record;
    // Neighbouring rows with one identifier are already merged, so a failed insert means that
    // other rows stood in between: A, A, B, A gives three spells, and the third is noted. Spells
    // without an identifier are never compared.
    if (!options_.unsorted && !next.spellId.empty() &&
        !startedSpells_.insert(next.spellId).second) {
      NoteContinued(next, rows.front());
    }
    // The rows are moved last because the lines above still read the first of them.
    next.rawRows = std::move(rows);
    return true;
  }

  // The rows stay in the case, for the columns the output copies.
  void Complete(Case& pending) const override {
    // A case without raw rows has nothing to build from, and one that has row places was built
    // before, so a second call changes nothing.
    if (pending.rawRows.empty() || !pending.rows.empty()) return;
    Build(pending);
  }

 private:
  bool ReadRow(CsvRecord& row) {
    while (reader_.Next(row)) {
      // An empty line parses as one empty cell. In a one-column file a row whose only cell is
      // empty looks the same and is skipped too.
      const bool blankLine =
          row.cells.size() == 1 && row.cells.front().empty() && row.error.empty();
      if (!blankLine) return true;
    }
    return false;
  }

  // The rows from the pending one on that share its identifier.
  std::vector<CsvRecord> NextSortedSpell() {
    std::vector<CsvRecord> rows;
    rows.push_back(std::move(pending_));
    // The identifier is taken from the stored row because pending_ has just been moved from.
    const std::string spellId = SpellIdOf(rows.front());
    for (;;) {
      havePending_ = ReadRow(pending_);
      // The next row is read before this test, so whatever ends the spell stays in pending_ for
      // the following call. An empty identifier ends it at once, which keeps such a row alone.
      if (!havePending_ || spellId.empty() || SpellIdOf(pending_) != spellId) break;
      rows.push_back(std::move(pending_));
    }
    return rows;
  }

  // Reads the whole input into spells, in the order they first appear.
  void CollectSpells() {
    std::unordered_map<std::string, size_t> spellOf;
    CsvRecord row;
    while (ReadRow(row)) {
      const std::string spellId = SpellIdOf(row);
      size_t spell = collected_.size();
      // emplace keeps the index already stored for a known identifier and otherwise stores the new
      // one. Rows A, B, A get 0, 1, 0; an index equal to the size calls for a new spell, which is
      // also how a row without an identifier gets its own.
      if (!spellId.empty()) spell = spellOf.emplace(spellId, spell).first->second;
      if (spell == collected_.size()) collected_.emplace_back();
      collected_[spell].push_back(std::move(row));
    }
  }

  void NoteContinued(Case& next, const CsvRecord& row) {
    const RowPlace place{row.record, row.line};
    ++continued_.count;
    // The count goes on rising after the list of places is full.
    if (continued_.first.size() < ContinuedSpells::kShown) continued_.first.push_back(place);
    next.inputNotes.push_back("spell " + next.spellId + " continues at " + PlaceText(place) +
                              " after other spells");
  }

  std::string Cell(const CsvRecord& row, size_t index) const {
    // Spell identifiers are read before the row's width is checked, so a short row can get here;
    // its missing cell counts as empty.
    if (index >= row.cells.size()) return {};
    return options_.trim ? std::string(TrimmedCell(row.cells[index])) : row.cells[index];
  }

  std::string SpellIdOf(const CsvRecord& row) const {
    if (header_.spellIdIndex < 0) return {};
    return Cell(row, static_cast<size_t>(header_.spellIdIndex));
  }

  // Returns an empty text for a usable row. A reading error takes precedence over the cell count,
  // which must match the header exactly: both shorter and longer rows are refused.
  std::string RowProblem(const CsvRecord& row) const {
    if (!row.error.empty()) return row.error;
    if (row.cells.size() != header_.columns.size()) {
      return "the row has " + std::to_string(row.cells.size()) + " cells, the header " +
             std::to_string(header_.columns.size());
    }
    return {};
  }

  // Every row's place is recorded even when some are bad, but a single bad row leaves the whole
  // spell without a request.
  void Build(Case& next) const {
    const std::vector<CsvRecord>& rows = next.rawRows;
    for (const CsvRecord& row : rows) {
      next.rows.push_back({row.record, row.line});
      const std::string problem = RowProblem(row);
      if (problem.empty()) continue;
      next.inputError = PlaceText(next.rows.back()) + ": " + problem;
      if (rows.size() > 1)
        next.inputError += "; the spell of " + std::to_string(rows.size()) + " rows is not grouped";
    }
    if (!next.inputError.empty()) return;
    // A spell without an identifier takes the first row's "Id" item, and failing that its record
    // number, so a row at record 7 with neither becomes spell "7".
    if (next.spellId.empty()) next.spellId = IdOf(rows.front());
    if (next.spellId.empty()) next.spellId = std::to_string(rows.front().record);
    next.request = Request(rows, next.spellId, next.trimmedCells);
  }

  std::string IdOf(const CsvRecord& row) const {
    for (size_t i = 0; i < header_.columns.size(); ++i) {
      const CsvColumn& column = header_.columns[i];
      if (column.role == CsvColumn::Role::Item && column.name == "Id") return Cell(row, i);
    }
    return {};
  }

  // Writes {"Group": mode, "Spell": {"Id": ..., "Episodes": [...]}}, with one episode per row in
  // row order, numbered from 1. The lists of extra items follow the spell and are left out when
  // empty.
  std::string Request(const std::vector<CsvRecord>& rows, const std::string& spellId,
                      long& trimmed) const {
    rapidjson::StringBuffer text;
    Writer writer(text);
    writer.StartObject();
    writer.Key("Group");
    WriteString(writer, options_.header.mode);
    writer.Key("Spell");
    writer.StartObject();
    writer.Key("Id");
    WriteString(writer, spellId);
    writer.Key("Episodes");
    writer.StartArray();
    for (size_t i = 0; i < rows.size(); ++i) WriteEpisode(writer, rows[i], i + 1, trimmed);
    writer.EndArray();
    writer.EndObject();
    if (!options_.extraSpellItems.empty()) {
      WriteStringArray(writer, "ExtraSpellItems", options_.extraSpellItems);
    }
    if (!options_.extraEpisodeItems.empty()) {
      WriteStringArray(writer, "ExtraEpisodeItems", options_.extraEpisodeItems);
    }
    writer.EndObject();
    return std::string(text.GetString(), text.GetSize());
  }

  // The cell's value, trimmed when asked (counted in `trimmed`).
  std::string_view Value(const std::string& cell, long& trimmed) const {
    if (!options_.trim) return cell;
    const std::string_view value = TrimmedCell(cell);
    if (value.size() != cell.size()) ++trimmed;
    return value;
  }

  // Empty cells are absent items. Array elements are placed by their number;
  // elements missing before the last given one are blank, trailing ones are
  // dropped. A row without an "Id" gets its position in the spell.
  void WriteEpisode(Writer& writer, const CsvRecord& row, size_t ordinal, long& trimmed) const {
    // Several columns can feed one array, so elements are gathered here and written after the last
    // column, while plain items are written at once. Indexing the cells by header column relies on
    // Build having refused rows of another width.
    std::map<std::string, std::vector<std::string>> arrays;
    bool hasId = false;
    writer.StartObject();
    for (size_t i = 0; i < header_.columns.size(); ++i) {
      const CsvColumn& column = header_.columns[i];
      if (column.role == CsvColumn::Role::Ignored || column.role == CsvColumn::Role::SpellId) {
        continue;
      }
      const std::string_view cell = Value(row.cells[i], trimmed);
      if (cell.empty()) continue;
      switch (column.role) {
        case CsvColumn::Role::Item:
          // Empty cells were skipped above, so an empty "Id" cell still leads to the numbered one
          // below.
          hasId = hasId || column.name == "Id";
          WriteString(writer, column.name);
          WriteString(writer, cell);
          break;
        case CsvColumn::Role::ArrayElement: {
          std::vector<std::string>& elements = arrays[column.name];
          // Element numbers start at 1. If number 3 comes first, the list grows to three with 1
          // and 2 blank; a later number 1 fills its place without shrinking the list.
          if (elements.size() < column.index) elements.resize(column.index);
          elements[column.index - 1] = cell;
          break;
        }
        case CsvColumn::Role::ArrayList:
          AppendListElements(cell, arrays[column.name]);
          break;
        default:
          break;
      }
    }
    if (!hasId) {
      writer.Key("Id");
      WriteString(writer, std::to_string(ordinal));
    }
    for (auto& [name, elements] : arrays) {
      while (!elements.empty() && elements.back().empty()) elements.pop_back();
      // A cell of ";" yields two blank elements, both dropped, so the array is not written at all.
      if (!elements.empty()) WriteStringArray(writer, name, elements);
    }
    writer.EndObject();
  }

  // The elements of a bare array column ("I219;E119"), each trimmed when
  // cells are.
  void AppendListElements(std::string_view cell, std::vector<std::string>& elements) const {
    // For "I219;E119" the first separator is at 4, giving "I219", and the search resumes at 5. The
    // last search finds none, and substr then stops at the end of the cell, giving "E119".
    for (size_t start = 0;;) {
      const size_t end = cell.find(kArraySeparator, start);
      const std::string_view element = cell.substr(start, end - start);
      elements.emplace_back(options_.trim ? TrimmedCell(element) : element);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  CsvReader reader_;
  CsvInputOptions options_;
  CsvHeader header_;
  // Holds a row not yet handed out only while havePending_ is true.
  CsvRecord pending_;
  bool havePending_ = false;
  // Sorted reading: every spell identifier started so far.
  std::unordered_set<std::string> startedSpells_;
  ContinuedSpells continued_;
  // Unsorted reading: the spells, each moved out by Next in turn.
  std::vector<std::vector<CsvRecord>> collected_;
  size_t nextCollected_ = 0;
};

}  // namespace

std::unique_ptr<CsvCaseSource> MakeCsvSource(std::istream& input, const CsvInputOptions& options) {
  // The constructor does the reading, so header errors are thrown from this call, and with
  // unsorted input it returns only after all rows are in memory.
  return std::make_unique<CsvSource>(input, options);
}

}  // namespace hrg::cli
