/*
 * Turns lines of JSON into cases for the plug-in and turns its responses back into lines of
 * output. CompleteCase scans a raw line without building a document and leaves the case with
 * either a request to send or an inputError. The JSON lines sink then writes the response, or a
 * failure record made from the inputError. ReadModeFields takes each mode's field names from the
 * plug-in's schema, and WithInputErrors merges the tool's own notes into a response.
 */
#include "cases.h"

#include "json.h"

namespace hrg::cli {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

std::string LinePrefix(long line) { return "line " + std::to_string(line) + ": "; }

void StripByteOrderMark(std::string& text) {
  if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
}

// Writes one entry for an "Errors" array. "Value" and "Index" are present but empty, since the
// fault lies with the input as a whole.
void WriteInputError(Writer& writer, std::string_view message) {
  writer.StartObject();
  writer.Key("Field");
  writer.String(kInputField);
  writer.Key("Message");
  WriteString(writer, message);
  writer.Key("Value");
  writer.String("");
  writer.Key("Index");
  writer.String("");
  writer.EndObject();
}

class JsonLinesSink : public CaseSink {
 public:
  std::string Header() const override { return {}; }
  void Append(std::string& out, const Case& done, std::string_view response) const override {
    if (!done.inputError.empty()) {
      out += UnusableInputRecord(done);
    } else if (done.unknownMode && response.starts_with('{')) {
      // The plug-in's answer carries no "Id": the line lets the case be found.
      out += "{\"Line\":" + std::to_string(done.line) + (response.size() > 2 ? "," : "");
      out.append(response.substr(1));
    } else {
      out.append(response);
    }
    out.push_back('\n');
  }
  bool usesSpellId() const override { return false; }
};

std::string TextOf(const rapidjson::Value& value) {
  // Passing the length keeps zero bytes inside the text. A value that is not a string gives an
  // empty one.
  return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : "";
}

std::string MemberText(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return {};
  const auto member = object.FindMember(name);
  return member == object.MemberEnd() ? std::string() : TextOf(member->value);
}

std::vector<std::string> FieldNames(const rapidjson::Value& mode, const char* list) {
  std::vector<std::string> names;
  // FindMember needs an object, so the caller must have checked `mode`, as ReadModeFields does.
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

// Unlike FieldNames, this keeps the "Id" and "errorarray" entries, and it marks which inputs are
// string arrays.
std::vector<InputField> InputFields(const rapidjson::Value& mode, const char* list) {
  std::vector<InputField> inputs;
  const auto fields = mode.FindMember(list);
  if (fields == mode.MemberEnd() || !fields->value.IsArray()) return inputs;
  for (const rapidjson::Value& field : fields->value.GetArray()) {
    inputs.push_back({MemberText(field, "Name"), MemberText(field, "Type") == "stringarray"});
  }
  return inputs;
}

// What the tool needs of a request line before the plug-in reads it, found
// without building a document: whether the line is JSON with an object at
// the top, whether that object names its "Group" (and the first "Group"
// when it is a string), and the spell's "Id" (of the first "Spell" member
// when it is an object, its first "Id" when that is a string).
class RequestScan : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RequestScan> {
 public:
  bool rootIsObject = false;
  bool namesGroup = false;
  std::string group;
  std::string spellId;

  // Forgets what was read: the next call starts a line.
  void Reset() { *this = RequestScan(); }

  bool StartObject() {
    if (depth_ == 0) rootIsObject = true;
    // Must come before Enter, which clears next_. In {"Spell":{"Id":"a","Episodes":[{"Id":"b"}]}}
    // the key "Spell" is at depth 1 and the spell's members at depth 2; the episode's "Id" is at
    // depth 4 and is not taken.
    if (next_ == Next::Spell) spellDepth_ = depth_ + 1;
    return Enter();
  }
  bool StartArray() { return Enter(); }
  bool EndObject(rapidjson::SizeType) { return Leave(); }
  bool EndArray(rapidjson::SizeType) { return Leave(); }

  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view name(text, length);
    // A key cancels what the previous one was waiting for, so a value is matched only with the key
    // directly before it.
    next_ = Next::None;
    if (depth_ == 1) {
      // Tested before namesGroup is set on the next line, so that only the first "Group" is read.
      // A "Group" that is not a string still sets namesGroup but leaves `group` empty.
      if (name == "Group" && !namesGroup) next_ = Next::Group;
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
    if (next_ == Next::Group) group.assign(text, length);
    next_ = Next::None;
    return true;
  }
  // Null, booleans and numbers.
  bool Default() {
    next_ = Next::None;
    return true;
  }

 private:
  enum class Next { None, Spell, Id, Group };
  bool Enter() {
    next_ = Next::None;
    ++depth_;
    return true;
  }
  bool Leave() {
    // Only the end of the spell itself is at this depth, as anything nested in it closes deeper.
    // Zero matches no key, because a key is at depth 1 or more.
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

std::string PlaceText(const RowPlace& place) {
  if (place.record == place.line) return "line " + std::to_string(place.line);
  return "record " + std::to_string(place.record) + " (line " + std::to_string(place.line) + ")";
}

void CompleteCase(Case& pending, const std::string& mode) {
  // An empty line leaves the case as it is.
  if (pending.rawLine.empty()) return;
  // Only the start of the input can carry a byte order mark, and the JSON reader would reject it.
  if (pending.line == 1) StripByteOrderMark(pending.rawLine);
  std::string line = std::move(pending.rawLine);
  // A moved-from string has unspecified contents. Clearing it makes a second call on this case
  // return at the top.
  pending.rawLine.clear();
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
  // Stored before the check for a mode, so that a request refused for lack of one is still
  // reported with its "Id".
  pending.spellId = std::move(scan.spellId);
  // The line is passed on unchanged, even when its "Group" is not a string; the mode given to the
  // tool does not replace it.
  if (scan.namesGroup) {
    pending.request = std::move(line);
    return;
  }
  if (mode.empty()) {
    pending.inputError = LinePrefix(pending.line) + "the request names no \"Group\" (give --mode)";
    return;
  }
  rapidjson::Document document;
  // The scan has already accepted this text and found an object at its root, which AddMember
  // requires.
  document.Parse(line.c_str());
  document.AddMember("Group", rapidjson::Value(mode.c_str(), document.GetAllocator()),
                     document.GetAllocator());
  rapidjson::StringBuffer request;
  Writer writer(request);
  document.Accept(writer);
  pending.request.assign(request.GetString(), request.GetSize());
}

// Gives an empty string for invalid JSON, for a request without "Group" and for a "Group" that is
// not a string.
std::string GroupOf(std::string_view request) {
  std::string copy;
  RequestScan scan;
  if (ReadJson(request, copy, scan).IsError()) return {};
  return scan.group;
}

std::string LineError(long line, std::string_view message) {
  return LinePrefix(line) + std::string(message);
}

// Follows SpellEpisode and then Modes. If a step is missing or has the wrong type, the map comes
// back empty, with no error reported.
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
    // Creates the entry on first use; a later mode of the same name overwrites its lists.
    ModeFields& fields = result[MemberText(mode, "Name")];
    fields.episodeInputs = InputFields(mode, "InputEpisodeFields");
    fields.spellFields = FieldNames(mode, "OutputSpellFields");
    fields.episodeFields = FieldNames(mode, "OutputEpisodeFields");
  }
  return result;
}

std::unique_ptr<CaseSink> MakeJsonLinesSink() { return std::make_unique<JsonLinesSink>(); }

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
  WriteInputError(writer, unusable.inputError);
  writer.EndArray();
  // The "Id" is left out when it is unknown, as for a line that is not valid JSON.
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

std::string WithInputErrors(std::string_view response, const std::vector<std::string>& notes) {
  rapidjson::Document document;
  // The length is passed because a string_view need not end in a zero byte.
  document.Parse(response.data(), response.size());
  if (document.HasParseError() || !document.IsObject()) return std::string(response);
  rapidjson::StringBuffer text;
  Writer writer(text);
  auto writeNotes = [&] {
    for (const std::string& note : notes) WriteInputError(writer, note);
  };
  // Found out before the loop, because "Success" may come ahead of "Errors" and the decision is
  // made when "Success" is written.
  const bool hasErrors = document.HasMember("Errors") && document["Errors"].IsArray();
  writer.StartObject();
  for (const auto& member : document.GetObject()) {
    member.name.Accept(writer);
    const std::string_view name(member.name.GetString(), member.name.GetStringLength());
    if (name == "Errors" && member.value.IsArray()) {
      writer.StartArray();
      for (const rapidjson::Value& error : member.value.GetArray()) error.Accept(writer);
      writeNotes();
      writer.EndArray();
    } else {
      member.value.Accept(writer);
    }
    // Without an "Errors" array, one is added right after "Success":
    // {"Success":true,"Episodes":[]} with one note becomes
    // {"Success":true,"Errors":[note],"Episodes":[]}.
    if (name == "Success" && !hasErrors) {
      writer.Key("Errors");
      writer.StartArray();
      writeNotes();
      writer.EndArray();
    }
  }
  writer.EndObject();
  return std::string(text.GetString(), text.GetSize());
}

}  // namespace hrg::cli
