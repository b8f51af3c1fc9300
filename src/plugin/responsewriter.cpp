#include "plugin/responsewriter.h"

#include <boost/container/small_vector.hpp>
#include <cstdint>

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

// Writes the item as its registered kind asks: the string item for a String
// field, the array item for a StringArray field, nothing for an unknown name.
// Most output fields are absent from a given record, so the record is asked
// first, `kindOf()` (the field catalogue) only for a name the record holds,
// and the array items only when a string item does not answer.
template <typename KindOf>
void WriteNamedItem(ResponseWriter& writer, const DataRecord& record, std::string_view name,
                    uint64_t digest, const KindOf& kindOf) {
  if (const std::string* value = record.findItem(name, digest)) {
    const FieldType kind = kindOf();
    if (kind == FieldType::String) {
      WriteJsonStringMember(writer, name, *value);
    } else if (kind == FieldType::StringArray) {
      if (const StringList* list = record.findArrayItem(name, digest))
        WriteArrayMember(writer, name, *list);
    }
    return;
  }
  const StringList* list = record.findArrayItem(name, digest);
  if (list != nullptr && kindOf() == FieldType::StringArray) WriteArrayMember(writer, name, *list);
}

// An output name with what writing it takes that does not depend on the
// record: worked out once per response for the episodes' names, rather than
// once per episode.
struct OutputName {
  std::string_view name;
  uint64_t digest;
  FieldType kind;
};
// Room for every mode's output fields without an allocation.
using OutputNames = boost::container::small_vector<OutputName, 64>;

void AddOutputNames(OutputNames& resolved, const StringList& names) {
  for (const std::string& name : names) {
    resolved.push_back({name, DataRecord::DigestOf(name), FieldTypeOf(name)});
  }
}

void WriteOutputItem(ResponseWriter& writer, const DataRecord& record, const OutputName& output) {
  WriteNamedItem(writer, record, output.name, output.digest, [&output] { return output.kind; });
}

void WriteItems(ResponseWriter& writer, const DataRecord& record, const StringList& names) {
  for (const std::string& name : names) WriteItem(writer, record, name);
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

void WriteEpisodes(ResponseWriter& writer, const Spell& spell, const ResponseContent& content) {
  OutputNames names;
  if (content.grouped) {
    AddOutputNames(names, *content.outputEpisodeFields);
    AddOutputNames(names, *content.extraEpisodeItems);
  }
  for (const Episode& episode : spell.episodes) {
    WriteEpisodeStart(writer, episode);
    for (const OutputName& name : names) WriteOutputItem(writer, episode, name);
    writer.EndObject();
  }
}

}  // namespace

void WriteItem(ResponseWriter& writer, const DataRecord& record, std::string_view name) {
  WriteNamedItem(writer, record, name, DataRecord::DigestOf(name),
                 [name] { return FieldTypeOf(name); });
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
