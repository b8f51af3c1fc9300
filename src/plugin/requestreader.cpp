#include "plugin/requestreader.h"

#include <string_view>

#include "plugin/protocolnames.h"

namespace hrg {
namespace {

constexpr const char* kGroupMember = "Group";
constexpr const char* kMaxErrorsMember = "MaxErrors";
constexpr const char* kSpellMember = "Spell";
constexpr const char* kExtraSpellItemsMember = "ExtraSpellItems";
constexpr const char* kExtraEpisodeItemsMember = "ExtraEpisodeItems";

// The text of a JSON string up to its first NUL: member names and values are
// NUL-terminated texts, so an escaped NUL ends them.
std::string_view TextOf(const JsonValue& string) { return std::string_view(string.GetString()); }

const JsonValue* FindMember(const JsonValue& object, const char* name) {
  const auto member = object.FindMember(name);
  return member == object.MemberEnd() ? nullptr : &member->value;
}

StringList StringElements(const JsonValue* array) {
  StringList names;
  if (array == nullptr || !array->IsArray()) return names;
  for (const JsonValue& element : array->GetArray()) {
    if (element.IsString()) names.emplace_back(TextOf(element));
  }
  return names;
}

// "MaxErrors" is accepted as a string or an integer and has no effect.
void ReadMaxErrors(const JsonValue& root) {
  const JsonValue* maxErrors = FindMember(root, kMaxErrorsMember);
  if (maxErrors == nullptr) return;
  if (maxErrors->IsString()) {
    [[maybe_unused]] const std::string_view text = TextOf(*maxErrors);
  } else if (maxErrors->IsInt64()) {
    [[maybe_unused]] const int64_t value = maxErrors->GetInt64();
  }
}

void AppendEpisodes(Spell& spell, const JsonValue& array) {
  spell.episodes.reserve(spell.episodes.size() + array.Size());
  for (const JsonValue& element : array.GetArray()) {
    Episode& episode = spell.episodes.emplace_back();
    if (element.IsObject()) FillRecord(episode, element);
  }
}

void FillItem(DataRecord& record, std::string_view name, const JsonValue& value) {
  if (value.IsString()) {
    record.item(name) = TextOf(value);
  } else if (value.IsArray()) {
    StringList& list = record.arrayItem(name);
    list.reserve(list.size() + value.Size());
    for (const JsonValue& element : value.GetArray()) {
      if (element.IsString()) list.emplace_back(TextOf(element));
    }
  }
}

}  // namespace

std::optional<RequestHeader> ReadRequest(JsonDocument& document, const char* text) {
  document.Parse<kJsonParseFlags>(text);
  if (document.HasParseError() || !document.IsObject()) return std::nullopt;
  const JsonValue* group = FindMember(document, kGroupMember);
  if (group == nullptr || !group->IsString()) return std::nullopt;

  RequestHeader header;
  header.group = TextOf(*group);
  ReadMaxErrors(document);
  header.extraSpellItems = StringElements(FindMember(document, kExtraSpellItemsMember));
  header.extraEpisodeItems = StringElements(FindMember(document, kExtraEpisodeItemsMember));
  const JsonValue* spell = FindMember(document, kSpellMember);
  if (spell != nullptr && spell->IsObject()) header.spell = spell;
  return header;
}

void FillRecord(DataRecord& record, const JsonValue& object) {
  if (!object.IsObject()) return;
  record.reserveItems(object.MemberCount());
  for (const auto& member : object.GetObject()) FillItem(record, TextOf(member.name), member.value);
}

void FillSpell(Spell& spell, const JsonValue& object) {
  if (!object.IsObject()) return;
  spell.reserveItems(object.MemberCount());
  for (const auto& member : object.GetObject()) {
    const std::string_view name = TextOf(member.name);
    if (!name.starts_with(kEpisodesMember)) {
      FillItem(spell, name, member.value);
    } else if (member.value.IsArray()) {
      AppendEpisodes(spell, member.value);
    }
  }
}

}  // namespace hrg
