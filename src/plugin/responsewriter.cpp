#include "plugin/responsewriter.h"

#include <cstdint>
#include <vector>

#include "plugin/protocolnames.h"
#include "records/errorcatalogue.h"
#include "records/fieldcatalogue.h"

namespace hrg {
namespace {

constexpr std::string_view kSuccessMember = "Success";
constexpr std::string_view kFieldMember = "Field";
constexpr std::string_view kMessageMember = "Message";
constexpr std::string_view kValueMember = "Value";
constexpr std::string_view kIndexMember = "Index";
constexpr std::string_view kSectionMember = "Section";

void WriteError(ResponseWriter& writer, const ErrorEntry& error, std::string_view section) {
  const bool freeText = error.messageId == kMsgFreeText;
  writer.StartObject();
  WriteJsonStringMember(writer, kFieldMember, error.field);
  WriteJsonStringMember(writer, kMessageMember,
                        freeText ? error.value : MessageText(error.messageId));
  WriteJsonStringMember(writer, kValueMember, freeText ? MessageText(kMsgEmpty) : error.value);
  WriteJsonStringMember(writer, kIndexMember, freeText ? std::string_view() : error.index);
  const std::string_view filedAgainst = SectionName(error.section);
  if (filedAgainst != section) WriteJsonStringMember(writer, kSectionMember, filedAgainst);
  writer.EndObject();
}

// "Errors" of a record, written only when it has any; `section` is the level
// being written, so that errors filed against the other level carry "Section".
void WriteErrors(ResponseWriter& writer, const DataRecord& record, int section) {
  if (record.errors.empty()) return;
  WriteJsonKey(writer, kErrorsMember);
  writer.StartArray();
  for (const ErrorEntry& error : record.errors) WriteError(writer, error, SectionName(section));
  writer.EndArray();
}

void WriteArrayMember(ResponseWriter& writer, std::string_view name, const StringList& list) {
  WriteJsonKey(writer, name);
  writer.StartArray();
  for (const std::string& element : list) WriteJsonString(writer, element);
  writer.EndArray();
}

// Writes the item `name` of `record` as its registered kind (`kindOf()`) asks:
// the string item for a String field, the array item for a StringArray
// field, nothing for an unknown name. The kind is asked only when the record
// holds something under the name, and the array items only when a string
// item does not answer.
template <typename KindOf>
void WriteHeldItem(ResponseWriter& writer, const DataRecord& record, std::string_view name,
                   KindOf kindOf) {
  if (const std::string* value = record.findItem(name)) {
    const FieldType kind = kindOf();
    if (kind == FieldType::String) {
      WriteJsonStringMember(writer, name, *value);
    } else if (kind == FieldType::StringArray) {
      if (const StringList* list = record.findArrayItem(name))
        WriteArrayMember(writer, name, *list);
    }
    return;
  }
  const StringList* list = record.findArrayItem(name);
  if (list != nullptr && kindOf() == FieldType::StringArray) WriteArrayMember(writer, name, *list);
}

// The kinds of a field list's names, each asked of the field catalogue at
// most once per response: every episode writes the same lists.
class FieldKinds {
 public:
  explicit FieldKinds(const StringList& names) : names_(names), kinds_(names.size(), kUnknown) {}

  const StringList& names() const { return names_; }

  FieldType of(size_t index) {
    int8_t& kind = kinds_[index];
    if (kind == kUnknown) kind = static_cast<int8_t>(FieldTypeOf(names_[index]));
    return static_cast<FieldType>(kind);
  }

 private:
  static constexpr int8_t kUnknown = -1;
  const StringList& names_;
  std::vector<int8_t> kinds_;
};

void WriteItems(ResponseWriter& writer, const DataRecord& record, const StringList& names) {
  for (const std::string& name : names) WriteItem(writer, record, name);
}

void WriteItems(ResponseWriter& writer, const DataRecord& record, FieldKinds& kinds) {
  const StringList& names = kinds.names();
  for (size_t i = 0; i < names.size(); ++i) {
    WriteHeldItem(writer, record, names[i], [&kinds, i] { return kinds.of(i); });
  }
}

void WriteSuccess(ResponseWriter& writer, const DataRecord& record) {
  WriteJsonKey(writer, kSuccessMember);
  writer.Bool(record.success);
}

void WriteSpellOutput(ResponseWriter& writer, const Spell& spell, const ResponseContent& content) {
  if (!content.grouped || spell.outputRecord == nullptr) return;
  WriteItem(writer, spell, kIdMember);
  WriteItems(writer, *spell.outputRecord, *content.outputSpellFields);
  WriteItems(writer, *spell.outputRecord, *content.extraSpellItems);
}

void WriteEpisodeStart(ResponseWriter& writer, const Episode& episode) {
  writer.StartObject();
  WriteItem(writer, episode, kIdMember);
  WriteSuccess(writer, episode);
  WriteErrors(writer, episode, kSectionEpisode);
}

// With several episodes the kinds of the episode fields are taken once for
// all of them.
void WriteEpisodes(ResponseWriter& writer, const Spell& spell, const ResponseContent& content) {
  if (content.grouped && spell.episodes.size() > 1) {
    FieldKinds outputKinds(*content.outputEpisodeFields);
    FieldKinds extraKinds(*content.extraEpisodeItems);
    for (const Episode& episode : spell.episodes) {
      WriteEpisodeStart(writer, episode);
      WriteItems(writer, episode, outputKinds);
      WriteItems(writer, episode, extraKinds);
      writer.EndObject();
    }
    return;
  }
  for (const Episode& episode : spell.episodes) {
    WriteEpisodeStart(writer, episode);
    if (content.grouped) {
      WriteItems(writer, episode, *content.outputEpisodeFields);
      WriteItems(writer, episode, *content.extraEpisodeItems);
    }
    writer.EndObject();
  }
}

}  // namespace

// Most output fields are absent from a given record, so the record is asked
// first and the field catalogue only for a name the record holds.
void WriteItem(ResponseWriter& writer, const DataRecord& record, std::string_view name) {
  WriteHeldItem(writer, record, name, [name] { return FieldTypeOf(name); });
}

void WriteResponseMembers(ResponseWriter& writer, const Spell& spell,
                          const ResponseContent& content) {
  WriteSuccess(writer, spell);
  WriteErrors(writer, spell, kSectionSpell);
  WriteSpellOutput(writer, spell, content);
  WriteJsonKey(writer, kEpisodesMember);
  writer.StartArray();
  WriteEpisodes(writer, spell, content);
  writer.EndArray();
}

}  // namespace hrg
