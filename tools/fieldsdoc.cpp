/*
 * Renders the modes of a schema document as Markdown, one section per mode with a table of input
 * fields and a table of output fields. The schema is parsed and its outer shape checked first; a
 * document that fails this gives an empty text. Inside a mode, missing or oddly typed parts only
 * leave gaps, because each lookup checks the type before reading.
 */
#include "fieldsdoc.h"

#include "json.h"

namespace hrg::cli {
namespace {

// An absent member and one that is not a string both read as empty, so a table cell may stay blank
// but the row is still written.
std::string TextOf(const rapidjson::Value& object, const char* name) {
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return {};
  return std::string(member->value.GetString(), member->value.GetStringLength());
}

// "required, default `XXX`, persistOnCopy": every member after "Name" and
// "Type", a value of "true" by its name alone.
std::string Attributes(const rapidjson::Value& field) {
  std::string text;
  for (const auto& member : field.GetObject()) {
    const std::string name(member.name.GetString(), member.name.GetStringLength());
    if (name == "Name" || name == "Type" || !member.value.IsString()) continue;
    const std::string value(member.value.GetString(), member.value.GetStringLength());
    if (!text.empty()) text += ", ";
    // Only the exact text "true" shortens to the name; a value of "false" is printed after its
    // name like any other.
    text += value == "true" ? name : name + " `" + value + "`";
  }
  return text;
}

void AppendRows(std::string& out, const rapidjson::Value& mode, const char* list, const char* level,
                bool withAttributes) {
  const auto fields = mode.FindMember(list);
  // Without the list no rows are added, and the table keeps just its heading.
  if (fields == mode.MemberEnd() || !fields->value.IsArray()) return;
  for (const rapidjson::Value& field : fields->value.GetArray()) {
    if (!field.IsObject()) continue;
    out += "| `" + TextOf(field, "Name") + "` | " + level + " | " + TextOf(field, "Type") + " |";
    if (withAttributes) out += " " + Attributes(field) + " |";
    out += "\n";
  }
}

}  // namespace

std::string FieldTablesMarkdown(const std::string& schema) {
  rapidjson::Document document;
  document.Parse(schema.c_str());
  // A failed parse leaves the document null, which the first test catches. The order matters:
  // RapidJSON's operator[] requires the member to exist, so each HasMember has to come before the
  // access.
  if (!document.IsObject() || !document.HasMember("SpellEpisode") ||
      !document["SpellEpisode"].IsObject() || !document["SpellEpisode"].HasMember("Modes") ||
      !document["SpellEpisode"]["Modes"].IsArray()) {
    return {};
  }
  std::string out;
  for (const rapidjson::Value& mode : document["SpellEpisode"]["Modes"].GetArray()) {
    if (!mode.IsObject()) continue;
    const auto limit = mode.FindMember("MaxEpisodes");
    const auto hide = mode.FindMember("HideSpellOutput");
    out += "### " + TextOf(mode, "Name") + ": " + TextOf(mode, "Description") + "\n\n";
    out +=
        "Episodes in a spell: at most " +
        (limit != mode.MemberEnd() && limit->value.IsInt() ? std::to_string(limit->value.GetInt())
                                                           : std::string("?")) +
        ". `HideSpellOutput`: " +
        (hide != mode.MemberEnd() && hide->value.IsBool() && hide->value.GetBool() ? "true"
                                                                                   : "false") +
        ".\n\n";
    out += "| Input field | Level | Kind | Attributes |\n|---|---|---|---|\n";
    AppendRows(out, mode, "InputSpellFields", "spell", true);
    AppendRows(out, mode, "InputEpisodeFields", "episode", true);
    out += "\n| Output field | Level | Kind |\n|---|---|---|\n";
    AppendRows(out, mode, "OutputSpellFields", "spell", false);
    AppendRows(out, mode, "OutputEpisodeFields", "episode", false);
    // The blank line ends the table, so that the next mode's heading is not taken for a part of
    // it.
    out += "\n";
  }
  return out;
}

}  // namespace hrg::cli
