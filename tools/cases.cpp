#include "cases.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "json.h"
#include "records/fieldcatalogue.h"

namespace hrg::cli {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr const char* kInputField = "INPUT";
constexpr const char* kSpellPrefix = "Spell_";
constexpr char kArraySeparator = ';';
constexpr const char* kErrorSeparator = " | ";

std::string LinePrefix(long line) { return "line " + std::to_string(line) + ": "; }

void StripByteOrderMark(std::string& text) {
  if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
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
    next.line = rows.front().line;
    next.spellId = spellId;
    next.rawRows = std::move(rows);
    return true;
  }

  // The rows stay in the case (Build records their lines), so that they are
  // freed by the thread that read them.
  void Complete(Case& pending) const override {
    if (pending.rawRows.empty() || !pending.rowLines.empty()) return;
    const std::string spellId = pending.spellId;
    Build(pending.rawRows, spellId, pending);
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
  std::string Header() const override { return {}; }
  void Append(std::string& out, const Case& done, std::string_view response) const override {
    if (!done.inputError.empty()) {
      out += UnusableInputRecord(done);
    } else {
      out.append(response);
    }
    out.push_back('\n');
  }
  bool usesSpellId() const override { return false; }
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
  CsvSink(const ModeFields& fields, const CsvInputOptions& extras) {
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
    header_ = CsvLine(header);
  }

  std::string Header() const override { return header_; }
  bool usesSpellId() const override { return true; }

  void Append(std::string& out, const Case& done, std::string_view response) const override {
    if (!done.inputError.empty()) {
      AppendUnusable(out, done);
      return;
    }
    rapidjson::Document document;
    document.Parse(response.data(), response.size());
    if (document.HasParseError() || !document.IsObject()) {
      Case broken = done;
      broken.inputError = LinePrefix(done.line) + "the plug-in's response is not a JSON object";
      AppendUnusable(out, broken);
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
      AppendRow(out, done.line, done.spellId, nullptr, spellCells);
      return;
    }
    rapidjson::SizeType position = 0;
    for (const rapidjson::Value& episode : episodes->value.GetArray()) {
      const long line = position < done.rowLines.size() ? done.rowLines[position] : done.line;
      AppendRow(out, line, done.spellId, &episode, spellCells);
      ++position;
    }
  }

 private:
  void AppendRow(std::string& out, long line, const std::string& spellId,
                 const rapidjson::Value* episode,
                 const std::vector<std::string>& spellCells) const {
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
    out += CsvLine(cells);
  }

  // One row per input row, so that no row of the input goes missing.
  void AppendUnusable(std::string& out, const Case& done) const {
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
      out += CsvLine(cells);
    }
  }

  std::vector<std::string> episodeFields_;
  std::vector<std::string> spellFields_;
  std::string header_;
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

// What the tool needs of a request line before the plug-in reads it, found
// without building a document: whether the line is JSON with an object at
// the top, whether that object names its "Group", and the spell's "Id" (of
// the first "Spell" member when it is an object, its first "Id" when that is
// a string).
class RequestScan : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RequestScan> {
 public:
  bool rootIsObject = false;
  bool namesGroup = false;
  std::string spellId;

  // Forgets what was read: the next call starts a line.
  void Reset() { *this = RequestScan(); }

  bool StartObject() {
    if (depth_ == 0) rootIsObject = true;
    if (next_ == Next::Spell) spellDepth_ = depth_ + 1;
    return Enter();
  }
  bool StartArray() { return Enter(); }
  bool EndObject(rapidjson::SizeType) { return Leave(); }
  bool EndArray(rapidjson::SizeType) { return Leave(); }

  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view name(text, length);
    next_ = Next::None;
    if (depth_ == 1) {
      if (name == "Group") namesGroup = true;
      if (name == "Spell" && !spellSeen_) {
        spellSeen_ = true;
        next_ = Next::Spell;
      }
    } else if (depth_ == spellDepth_ && name == "Id" && !idSeen_) {
      idSeen_ = true;
      next_ = Next::Id;
    }
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (next_ == Next::Id) spellId.assign(text, length);
    next_ = Next::None;
    return true;
  }
  // Null, booleans and numbers.
  bool Default() {
    next_ = Next::None;
    return true;
  }

 private:
  enum class Next { None, Spell, Id };
  bool Enter() {
    next_ = Next::None;
    ++depth_;
    return true;
  }
  bool Leave() {
    if (depth_ == spellDepth_) spellDepth_ = 0;
    --depth_;
    return true;
  }

  int depth_ = 0;
  int spellDepth_ = 0;  // of the spell's members while inside it, else 0
  Next next_ = Next::None;
  bool spellSeen_ = false;
  bool idSeen_ = false;
};

}  // namespace

void CompleteCase(Case& pending, const std::string& mode) {
  if (pending.rawLine.empty()) return;
  std::string line = std::move(pending.rawLine);
  pending.rawLine.clear();
  if (pending.line == 1) StripByteOrderMark(line);
  // Every line is read once here, from a copy: by the plug-in's scanner of
  // plain requests when it is in that form, else by RapidJSON in place
  // (cheaper than copying each text out). Only a request that names no
  // "Group" is made into a document, to be given the mode. Like the plug-in,
  // the reading ends at a zero byte.
  std::string copy;
  RequestScan scan;
  const rapidjson::ParseResult result = ReadJson(line.c_str(), copy, scan);
  if (result.IsError()) {
    pending.inputError = LinePrefix(pending.line) +
                         "not valid JSON: " + rapidjson::GetParseError_En(result.Code()) +
                         " (offset " + std::to_string(result.Offset()) + ")";
    return;
  }
  if (!scan.rootIsObject) {
    pending.inputError = LinePrefix(pending.line) + "a request must be a JSON object";
    return;
  }
  pending.spellId = std::move(scan.spellId);
  if (scan.namesGroup) {
    pending.request = std::move(line);
    return;
  }
  if (mode.empty()) {
    pending.inputError = LinePrefix(pending.line) + "the request names no \"Group\" (give --mode)";
    return;
  }
  rapidjson::Document document;
  document.Parse(line.c_str());
  document.AddMember("Group", rapidjson::Value(mode.c_str(), document.GetAllocator()),
                     document.GetAllocator());
  rapidjson::StringBuffer request;
  Writer writer(request);
  document.Accept(writer);
  pending.request.assign(request.GetString(), request.GetSize());
}

std::string LineError(long line, std::string_view message) {
  return LinePrefix(line) + std::string(message);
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

std::unique_ptr<CaseSink> MakeJsonLinesSink() { return std::make_unique<JsonLinesSink>(); }

std::unique_ptr<CaseSink> MakeCsvSink(const ModeFields& fields, const CsvInputOptions& extras) {
  return std::make_unique<CsvSink>(fields, extras);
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
