#include "csvsink.h"

#include <algorithm>
#include <set>

#include "json.h"
#include "names.h"

namespace hrg::cli {
namespace {

constexpr const char* kSpellPrefix = "Spell_";
// A kept input column whose name is one of the output's own columns.
constexpr const char* kKeptPrefix = "Input_";
constexpr char kArraySeparator = ';';
constexpr const char* kErrorSeparator = " | ";
// The HRG field, and the suffix of the name of its text's column.
constexpr std::string_view kHrgField = "HRG";
constexpr const char* kHrgTextSuffix = "_Text";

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

// The position of the first HRG field in `fields` (the mode's, then the
// extra items), whose text column follows it; npos when there is none.
size_t HrgPosition(const std::vector<std::string>& fields) {
  const auto found = std::find(fields.begin(), fields.end(), kHrgField);
  return found == fields.end() ? std::string::npos : static_cast<size_t>(found - fields.begin());
}

// The names of `fields` as columns, with the text column after the HRG.
std::vector<std::string> FieldColumns(const std::vector<std::string>& fields, size_t hrg,
                                      std::string_view prefix) {
  std::vector<std::string> columns;
  for (size_t i = 0; i < fields.size(); ++i) {
    columns.push_back(std::string(prefix) + fields[i]);
    if (i == hrg) columns.push_back(columns.back() + kHrgTextSuffix);
  }
  return columns;
}

// The output's columns but the kept ones: where the row stands, the
// episode's, then the spell's.
struct OwnColumns {
  std::vector<std::string> episodeFields;  // the mode's, then the extra items
  std::vector<std::string> spellFields;
  size_t episodeHrg = std::string::npos;  // the position of the first HRG field in them
  size_t spellHrg = std::string::npos;
  std::vector<std::string> before;  // before the kept columns
  std::vector<std::string> after;   // after them

  OwnColumns(const ModeFields& fields, const CsvOutputOptions& options)
      : episodeFields(fields.episodeFields), spellFields(fields.spellFields) {
    episodeFields.insert(episodeFields.end(), options.extraEpisodeItems.begin(),
                         options.extraEpisodeItems.end());
    spellFields.insert(spellFields.end(), options.extraSpellItems.begin(),
                       options.extraSpellItems.end());
    episodeHrg = HrgPosition(episodeFields);
    spellHrg = HrgPosition(spellFields);
    before = {"Line", "Row"};
    after = {"SpellId", "Id", "Success"};
    for (std::string& column : FieldColumns(episodeFields, episodeHrg, "")) {
      after.push_back(std::move(column));
    }
    after.push_back("Errors");
    after.push_back(std::string(kSpellPrefix) + "Success");
    for (std::string& column : FieldColumns(spellFields, spellHrg, kSpellPrefix)) {
      after.push_back(std::move(column));
    }
    after.push_back(std::string(kSpellPrefix) + "Errors");
  }

  // The cells of the episode's (spell's) fields and HRG text.
  size_t episodeCells() const { return episodeFields.size() + (episodeHrg != std::string::npos); }
  size_t spellCells() const { return spellFields.size() + (spellHrg != std::string::npos); }

  // The kept columns' names: as in the input, with kKeptPrefix where that
  // is also the name of one of these columns (letter case aside).
  std::vector<std::string> KeptNames(const std::vector<std::string>& names) const {
    std::set<std::string> own;
    for (const auto* list : {&before, &after}) {
      for (const std::string& name : *list) own.insert(LowerCase(name));
    }
    std::vector<std::string> kept;
    for (const std::string& name : names) {
      kept.push_back(own.count(LowerCase(name)) > 0 ? kKeptPrefix + name : name);
    }
    return kept;
  }
};

class CsvSink : public CaseSink {
 public:
  CsvSink(const ModeFields& fields, const CsvOutputOptions& options)
      : columns_(fields, options), options_(options) {
    header_ = CsvLine(CsvOutputColumns(fields, options), options_.separator);
  }

  std::string Header() const override { return header_; }
  bool usesSpellId() const override { return true; }

  void Append(std::string& out, const Case& done, std::string_view response) const override {
    if (!done.inputError.empty()) {
      AppendUnusable(out, done, done.inputError);
      return;
    }
    rapidjson::Document document;
    document.Parse(response.data(), response.size());
    if (document.HasParseError() || !document.IsObject()) {
      AppendUnusable(
          out, done,
          "line " + std::to_string(done.line) + ": the plug-in's response is not a JSON object");
      return;
    }
    std::vector<std::string> spellCells{MemberText(document, "Success")};
    AppendFieldCells(spellCells, document, columns_.spellFields, columns_.spellHrg);
    spellCells.push_back(ErrorsText(document));

    const auto episodes = document.FindMember("Episodes");
    const bool hasEpisodes =
        episodes != document.MemberEnd() && episodes->value.IsArray() && !episodes->value.Empty();
    if (!hasEpisodes) {
      AppendRow(out, done, 0, nullptr, spellCells);
      return;
    }
    size_t position = 0;
    for (const rapidjson::Value& episode : episodes->value.GetArray()) {
      AppendRow(out, done, position++, &episode, spellCells);
    }
  }

 private:
  // The cells before the episode's own: Line, Row, the kept columns, SpellId.
  std::vector<std::string> LeadingCells(const Case& done, size_t position) const {
    RowPlace place{done.line, done.line};
    if (position < done.rows.size()) place = done.rows[position];
    std::vector<std::string> cells{std::to_string(place.record),
                                   place.line == place.record ? "" : std::to_string(place.line)};
    const CsvRecord* row = position < done.rawRows.size() ? &done.rawRows[position] : nullptr;
    for (const size_t column : options_.keptColumns) {
      cells.push_back(row != nullptr && column < row->cells.size() ? row->cells[column] : "");
    }
    cells.push_back(done.spellId);
    return cells;
  }

  // The cells of `fields` of `record`, with the text of its HRG after the
  // field at position `hrg`.
  void AppendFieldCells(std::vector<std::string>& cells, const rapidjson::Value& record,
                        const std::vector<std::string>& fields, size_t hrg) const {
    for (size_t i = 0; i < fields.size(); ++i) {
      cells.push_back(MemberText(record, fields[i].c_str()));
      if (i == hrg) cells.emplace_back(HrgTextOf(options_.hrgTexts, cells.back()));
    }
  }

  void AppendRow(std::string& out, const Case& done, size_t position,
                 const rapidjson::Value* episode,
                 const std::vector<std::string>& spellCells) const {
    std::vector<std::string> cells = LeadingCells(done, position);
    if (episode != nullptr) {
      cells.push_back(MemberText(*episode, "Id"));
      cells.push_back(MemberText(*episode, "Success"));
      AppendFieldCells(cells, *episode, columns_.episodeFields, columns_.episodeHrg);
      cells.push_back(ErrorsText(*episode));
    } else {
      cells.resize(cells.size() + 3 + columns_.episodeCells());
    }
    cells.insert(cells.end(), spellCells.begin(), spellCells.end());
    out += CsvLine(cells, options_.separator);
  }

  // One row per input row, so that no row of the input goes missing.
  void AppendUnusable(std::string& out, const Case& done, const std::string& problem) const {
    const std::string error = std::string(kInputField) + ": " + problem;
    const size_t rows = std::max<size_t>(1, done.rows.size());
    for (size_t i = 0; i < rows; ++i) {
      std::vector<std::string> cells = LeadingCells(done, i);
      cells.push_back("");
      cells.push_back("false");
      cells.resize(cells.size() + columns_.episodeCells());
      cells.push_back(error);
      cells.push_back("false");
      cells.resize(cells.size() + columns_.spellCells());
      cells.push_back(error);
      out += CsvLine(cells, options_.separator);
    }
  }

  OwnColumns columns_;
  CsvOutputOptions options_;
  std::string header_;
};

}  // namespace

std::vector<std::string> CsvOutputColumns(const ModeFields& fields,
                                          const CsvOutputOptions& options) {
  const OwnColumns own(fields, options);
  std::vector<std::string> columns = own.before;
  for (const std::string& kept : own.KeptNames(options.keptNames)) columns.push_back(kept);
  columns.insert(columns.end(), own.after.begin(), own.after.end());
  return columns;
}

std::unique_ptr<CaseSink> MakeCsvSink(const ModeFields& fields, const CsvOutputOptions& options) {
  return std::make_unique<CsvSink>(fields, options);
}

}  // namespace hrg::cli
