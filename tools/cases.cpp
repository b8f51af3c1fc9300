#include "cases.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "records/fieldcatalogue.h"

namespace hrg::cli {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr const char* kInputField = "INPUT";
constexpr const char* kSpellPrefix = "Spell_";
constexpr char kArraySeparator = ';';
constexpr const char* kErrorSeparator = " | ";

std::string LinePrefix(long line) { return "line " + std::to_string(line) + ": "; }

// Spreadsheet programs often start a UTF-8 text with a byte order mark.
void StripByteOrderMark(std::string& text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (text.compare(0, kMark.size(), kMark) == 0) text.erase(0, kMark.size());
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void WriteString(Writer& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void WriteStringArray(Writer& writer, std::string_view name,
                      const std::vector<std::string>& items) {
  WriteString(writer, name);
  writer.StartArray();
  for (const std::string& item : items) WriteString(writer, item);
  writer.EndArray();
}

// ---------------------------------------------------------------- JSON Lines input

class JsonLinesSource : public CaseSource {
 public:
  explicit JsonLinesSource(std::istream& input) : input_(input) {}

  bool Next(Case& next) override {
    std::string line;
    while (std::getline(input_, line)) {
      ++line_;
      if (IsBlank(line)) continue;
      next = Case{};
      next.line = line_;
      next.rawLine = std::move(line);
      return true;
    }
    return false;
  }

 private:
  std::istream& input_;
  long line_ = 0;
};

// ---------------------------------------------------------------- CSV input

// What one header column holds.
struct Column {
  enum class Role { SpellId, Item, ArrayElement, ArrayList };
  Role role = Role::Item;
  std::string name;
  size_t index = 0;  // ArrayElement: 1-based element number
};

// "Diagnosis_12" names element 12 of the array item "Diagnosis".
bool SplitNumberedName(const std::string& header, std::string& name, size_t& index) {
  const size_t underscore = header.rfind('_');
  if (underscore == std::string::npos || underscore + 1 == header.size()) return false;
  const std::string_view digits(header.data() + underscore + 1, header.size() - underscore - 1);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  name = header.substr(0, underscore);
  if (FieldTypeOf(name) != FieldType::StringArray) return false;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  return parsed.ec == std::errc() && index > 0;
}

std::vector<Column> ReadHeader(const CsvRecord& header, const std::string& spellIdColumn) {
  std::vector<Column> columns;
  std::map<std::string, long> seen;
  for (const std::string& cell : header.cells) {
    if (cell.empty()) throw std::runtime_error("the CSV header has an empty column name");
    if (!seen.emplace(cell, 0).second) {
      throw std::runtime_error("the CSV header names column \"" + cell + "\" twice");
    }
    Column column;
    column.name = cell;
    if (cell == spellIdColumn) {
      column.role = Column::Role::SpellId;
    } else if (SplitNumberedName(cell, column.name, column.index)) {
      column.role = Column::Role::ArrayElement;
    } else if (FieldTypeOf(cell) == FieldType::StringArray) {
      column.role = Column::Role::ArrayList;
    } else if (cell.find('_') != std::string::npos &&
               FieldTypeOf(cell.substr(0, cell.rfind('_'))) == FieldType::StringArray) {
      throw std::runtime_error("CSV column \"" + cell +
                               "\": array elements are numbered from 1, as in \"" +
                               cell.substr(0, cell.rfind('_')) + "_1\"");
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

class CsvSource : public CaseSource {
 public:
  CsvSource(std::istream& input, CsvInputOptions options)
      : reader_(input), options_(std::move(options)) {
    CsvRecord header;
    if (!reader_.Next(header)) throw std::runtime_error("the CSV input is empty (no header)");
    if (!header.error.empty()) throw std::runtime_error("the CSV header: " + header.error);
    if (!header.cells.empty()) StripByteOrderMark(header.cells.front());
    columns_ = ReadHeader(header, options_.spellIdColumn);
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].role == Column::Role::SpellId) spellIdIndex_ = static_cast<long>(i);
    }
    havePending_ = ReadRow(pending_);
  }

  bool Next(Case& next) override {
    if (!havePending_) return false;
    next = Case{};
    std::vector<CsvRecord> rows;
    rows.push_back(std::move(pending_));
    const std::string spellId = SpellIdOf(rows.front());
    for (;;) {
      havePending_ = ReadRow(pending_);
      if (!havePending_ || spellId.empty() || SpellIdOf(pending_) != spellId) break;
      rows.push_back(std::move(pending_));
    }
    Build(rows, spellId, next);
    return true;
  }

 private:
  bool ReadRow(CsvRecord& row) {
    while (reader_.Next(row)) {
      const bool blankLine =
          row.cells.size() == 1 && row.cells.front().empty() && row.error.empty();
      if (!blankLine) return true;
    }
    return false;
  }

  std::string SpellIdOf(const CsvRecord& row) const {
    if (spellIdIndex_ < 0 || static_cast<size_t>(spellIdIndex_) >= row.cells.size()) return {};
    return row.cells[static_cast<size_t>(spellIdIndex_)];
  }

  std::string RowProblem(const CsvRecord& row) const {
    if (!row.error.empty()) return row.error;
    if (row.cells.size() != columns_.size()) {
      return "the row has " + std::to_string(row.cells.size()) + " cells, the header " +
             std::to_string(columns_.size());
    }
    return {};
  }

  void Build(const std::vector<CsvRecord>& rows, const std::string& spellId, Case& next) const {
    next.line = rows.front().line;
    next.spellId = spellId;
    for (const CsvRecord& row : rows) {
      next.rowLines.push_back(row.line);
      const std::string problem = RowProblem(row);
      if (problem.empty()) continue;
      next.inputError = LinePrefix(row.line) + problem;
      if (rows.size() > 1)
        next.inputError += "; the spell of " + std::to_string(rows.size()) + " rows is not grouped";
    }
    if (!next.inputError.empty()) return;
    if (next.spellId.empty()) next.spellId = ItemOf(rows.front(), "Id");
    if (next.spellId.empty()) next.spellId = std::to_string(rows.front().line);
    next.request = Request(rows, next.spellId);
  }

  std::string ItemOf(const CsvRecord& row, std::string_view name) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].role == Column::Role::Item && columns_[i].name == name) return row.cells[i];
    }
    return {};
  }

  std::string Request(const std::vector<CsvRecord>& rows, const std::string& spellId) const {
    rapidjson::StringBuffer text;
    Writer writer(text);
    writer.StartObject();
    writer.Key("Group");
    WriteString(writer, options_.mode);
    writer.Key("Spell");
    writer.StartObject();
    writer.Key("Id");
    WriteString(writer, spellId);
    writer.Key("Episodes");
    writer.StartArray();
    for (size_t i = 0; i < rows.size(); ++i) WriteEpisode(writer, rows[i], i + 1);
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

  // Empty cells are absent items. Array elements are placed by their number;
  // elements missing before the last given one are blank, trailing ones are
  // dropped. A row without an "Id" gets its position in the spell.
  void WriteEpisode(Writer& writer, const CsvRecord& row, size_t ordinal) const {
    std::map<std::string, std::vector<std::string>> arrays;
    bool hasId = false;
    writer.StartObject();
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& column = columns_[i];
      const std::string& cell = row.cells[i];
      if (cell.empty()) continue;
      switch (column.role) {
        case Column::Role::SpellId:
          break;
        case Column::Role::Item:
          hasId = hasId || column.name == "Id";
          WriteString(writer, column.name);
          WriteString(writer, cell);
          break;
        case Column::Role::ArrayElement: {
          std::vector<std::string>& elements = arrays[column.name];
          if (elements.size() < column.index) elements.resize(column.index);
          elements[column.index - 1] = cell;
          break;
        }
        case Column::Role::ArrayList: {
          std::vector<std::string>& elements = arrays[column.name];
          size_t start = 0;
          for (;;) {
            const size_t end = cell.find(kArraySeparator, start);
            elements.push_back(cell.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
          }
          break;
        }
      }
    }
    if (!hasId) {
      writer.Key("Id");
      WriteString(writer, std::to_string(ordinal));
    }
    for (auto& [name, elements] : arrays) {
      while (!elements.empty() && elements.back().empty()) elements.pop_back();
      if (!elements.empty()) WriteStringArray(writer, name, elements);
    }
    writer.EndObject();
  }

  CsvReader reader_;
  CsvInputOptions options_;
  std::vector<Column> columns_;
  long spellIdIndex_ = -1;
  CsvRecord pending_;
  bool havePending_ = false;
};

// ---------------------------------------------------------------- output

class JsonLinesSink : public CaseSink {
 public:
  explicit JsonLinesSink(std::ostream& output) : output_(output) {}
  void Write(const Case& done, std::string_view response) override {
    if (!done.inputError.empty()) {
      output_ << UnusableInputRecord(done) << '\n';
      return;
    }
    output_.write(response.data(), static_cast<std::streamsize>(response.size()));
    output_ << '\n';
  }

 private:
  std::ostream& output_;
};

std::string TextOf(const rapidjson::Value& value) {
  if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
  if (value.IsBool()) return value.GetBool() ? "true" : "false";
  if (value.IsInt64()) return std::to_string(value.GetInt64());
  if (value.IsArray()) {
    std::string joined;
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i) {
      if (i > 0) joined.push_back(kArraySeparator);
      joined += TextOf(value[i]);
    }
    return joined;
  }
  return {};
}

std::string MemberText(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return {};
  const auto member = object.FindMember(name);
  return member == object.MemberEnd() ? std::string() : TextOf(member->value);
}

// "Field[index] 'value': message (section)", joined with " | ".
std::string ErrorsText(const rapidjson::Value& record) {
  if (!record.IsObject()) return {};
  const auto errors = record.FindMember("Errors");
  if (errors == record.MemberEnd() || !errors->value.IsArray()) return {};
  std::string text;
  for (const rapidjson::Value& error : errors->value.GetArray()) {
    if (!text.empty()) text += kErrorSeparator;
    text += MemberText(error, "Field");
    const std::string index = MemberText(error, "Index");
    if (!index.empty()) text += "[" + index + "]";
    const std::string value = MemberText(error, "Value");
    if (!value.empty()) text += " '" + value + "'";
    text += ": " + MemberText(error, "Message");
    const std::string section = MemberText(error, "Section");
    if (!section.empty()) text += " (" + section + ")";
  }
  return text;
}

class CsvSink : public CaseSink {
 public:
  CsvSink(std::ostream& output, const ModeFields& fields, const CsvInputOptions& extras)
      : output_(output) {
    episodeFields_ = fields.episodeFields;
    episodeFields_.insert(episodeFields_.end(), extras.extraEpisodeItems.begin(),
                          extras.extraEpisodeItems.end());
    spellFields_ = fields.spellFields;
    spellFields_.insert(spellFields_.end(), extras.extraSpellItems.begin(),
                        extras.extraSpellItems.end());
    std::vector<std::string> header{"Line", "SpellId", "Id", "Success"};
    header.insert(header.end(), episodeFields_.begin(), episodeFields_.end());
    header.push_back("Errors");
    header.push_back(std::string(kSpellPrefix) + "Success");
    for (const std::string& field : spellFields_) header.push_back(kSpellPrefix + field);
    header.push_back(std::string(kSpellPrefix) + "Errors");
    output_ << CsvLine(header);
  }

  void Write(const Case& done, std::string_view response) override {
    if (!done.inputError.empty()) {
      WriteUnusable(done);
      return;
    }
    rapidjson::Document document;
    document.Parse(response.data(), response.size());
    if (document.HasParseError() || !document.IsObject()) {
      Case broken = done;
      broken.inputError = LinePrefix(done.line) + "the plug-in's response is not a JSON object";
      WriteUnusable(broken);
      return;
    }
    std::vector<std::string> spellCells{MemberText(document, "Success")};
    for (const std::string& field : spellFields_)
      spellCells.push_back(MemberText(document, field.c_str()));
    spellCells.push_back(ErrorsText(document));

    const auto episodes = document.FindMember("Episodes");
    const bool hasEpisodes =
        episodes != document.MemberEnd() && episodes->value.IsArray() && !episodes->value.Empty();
    if (!hasEpisodes) {
      WriteRow(done.line, done.spellId, nullptr, spellCells);
      return;
    }
    rapidjson::SizeType position = 0;
    for (const rapidjson::Value& episode : episodes->value.GetArray()) {
      const long line = position < done.rowLines.size() ? done.rowLines[position] : done.line;
      WriteRow(line, done.spellId, &episode, spellCells);
      ++position;
    }
  }

 private:
  void WriteRow(long line, const std::string& spellId, const rapidjson::Value* episode,
                const std::vector<std::string>& spellCells) {
    std::vector<std::string> cells{std::to_string(line), spellId};
    if (episode != nullptr) {
      cells.push_back(MemberText(*episode, "Id"));
      cells.push_back(MemberText(*episode, "Success"));
      for (const std::string& field : episodeFields_)
        cells.push_back(MemberText(*episode, field.c_str()));
      cells.push_back(ErrorsText(*episode));
    } else {
      cells.resize(cells.size() + 3 + episodeFields_.size());
    }
    cells.insert(cells.end(), spellCells.begin(), spellCells.end());
    output_ << CsvLine(cells);
  }

  // One row per input row, so that no row of the input goes missing.
  void WriteUnusable(const Case& done) {
    const std::string error = std::string(kInputField) + ": " + done.inputError;
    const size_t rows = std::max<size_t>(1, done.rowLines.size());
    for (size_t i = 0; i < rows; ++i) {
      const long line = i < done.rowLines.size() ? done.rowLines[i] : done.line;
      std::vector<std::string> cells{std::to_string(line), done.spellId, "", "false"};
      cells.resize(cells.size() + episodeFields_.size());
      cells.push_back(error);
      cells.push_back("false");
      cells.resize(cells.size() + spellFields_.size());
      cells.push_back(error);
      output_ << CsvLine(cells);
    }
  }

  std::ostream& output_;
  std::vector<std::string> episodeFields_;
  std::vector<std::string> spellFields_;
};

std::vector<std::string> FieldNames(const rapidjson::Value& mode, const char* list) {
  std::vector<std::string> names;
  const auto fields = mode.FindMember(list);
  if (fields == mode.MemberEnd() || !fields->value.IsArray()) return names;
  for (const rapidjson::Value& field : fields->value.GetArray()) {
    const std::string name = MemberText(field, "Name");
    const std::string type = MemberText(field, "Type");
    if (name == "Id" || type == "errorarray") continue;  // the fixed entries
    names.push_back(name);
  }
  return names;
}

}  // namespace

void CompleteCase(Case& pending, const std::string& mode) {
  if (pending.rawLine.empty()) return;
  std::string line = std::move(pending.rawLine);
  pending.rawLine.clear();
  if (pending.line == 1) StripByteOrderMark(line);
  rapidjson::Document document;
  document.Parse(line.c_str());
  if (document.HasParseError()) {
    pending.inputError = LinePrefix(pending.line) + "not valid JSON: " +
                         rapidjson::GetParseError_En(document.GetParseError()) + " (offset " +
                         std::to_string(document.GetErrorOffset()) + ")";
    return;
  }
  if (!document.IsObject()) {
    pending.inputError = LinePrefix(pending.line) + "a request must be a JSON object";
    return;
  }
  const auto spell = document.FindMember("Spell");
  if (spell != document.MemberEnd() && spell->value.IsObject()) {
    const auto id = spell->value.FindMember("Id");
    if (id != spell->value.MemberEnd() && id->value.IsString()) {
      pending.spellId = id->value.GetString();
    }
  }
  if (document.HasMember("Group")) {
    pending.request = std::move(line);
    return;
  }
  if (mode.empty()) {
    pending.inputError = LinePrefix(pending.line) + "the request names no \"Group\" (give --mode)";
    return;
  }
  document.AddMember("Group", rapidjson::Value(mode.c_str(), document.GetAllocator()),
                     document.GetAllocator());
  rapidjson::StringBuffer text;
  Writer writer(text);
  document.Accept(writer);
  pending.request.assign(text.GetString(), text.GetSize());
}

std::unique_ptr<CaseSource> MakeJsonLinesSource(std::istream& input) {
  return std::make_unique<JsonLinesSource>(input);
}

std::unique_ptr<CaseSource> MakeCsvSource(std::istream& input, const CsvInputOptions& options) {
  return std::make_unique<CsvSource>(input, options);
}

std::map<std::string, ModeFields> ReadModeFields(const std::string& schema) {
  std::map<std::string, ModeFields> result;
  rapidjson::Document document;
  document.Parse(schema.c_str());
  if (document.HasParseError() || !document.IsObject()) return result;
  const auto spellEpisode = document.FindMember("SpellEpisode");
  if (spellEpisode == document.MemberEnd() || !spellEpisode->value.IsObject()) return result;
  const auto modes = spellEpisode->value.FindMember("Modes");
  if (modes == spellEpisode->value.MemberEnd() || !modes->value.IsArray()) return result;
  for (const rapidjson::Value& mode : modes->value.GetArray()) {
    if (!mode.IsObject()) continue;
    ModeFields& fields = result[MemberText(mode, "Name")];
    fields.spellFields = FieldNames(mode, "OutputSpellFields");
    fields.episodeFields = FieldNames(mode, "OutputEpisodeFields");
  }
  return result;
}

std::unique_ptr<CaseSink> MakeJsonLinesSink(std::ostream& output) {
  return std::make_unique<JsonLinesSink>(output);
}

std::unique_ptr<CaseSink> MakeCsvSink(std::ostream& output, const ModeFields& fields,
                                      const CsvInputOptions& extras) {
  return std::make_unique<CsvSink>(output, fields, extras);
}

std::string UnusableInputRecord(const Case& unusable) {
  rapidjson::StringBuffer text;
  Writer writer(text);
  writer.StartObject();
  writer.Key("Line");
  writer.Int64(unusable.line);
  writer.Key("Success");
  writer.Bool(false);
  writer.Key("Errors");
  writer.StartArray();
  writer.StartObject();
  writer.Key("Field");
  writer.String(kInputField);
  writer.Key("Message");
  WriteString(writer, unusable.inputError);
  writer.Key("Value");
  writer.String("");
  writer.Key("Index");
  writer.String("");
  writer.EndObject();
  writer.EndArray();
  if (!unusable.spellId.empty()) {
    writer.Key("Id");
    WriteString(writer, unusable.spellId);
  }
  writer.Key("Episodes");
  writer.StartArray();
  writer.EndArray();
  writer.EndObject();
  return std::string(text.GetString(), text.GetSize());
}

}  // namespace hrg::cli
