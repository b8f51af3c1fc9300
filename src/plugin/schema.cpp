/*
 * Serialises the registered modes as one JSON document into the caller's buffer: a header with
 * format and version, then an object per mode with its limits and its input and output field
 * lists. WriteSchema checks the arguments and turns exceptions into an empty result, while
 * WriteDocument creates the output and the single writer that the helpers share. Since that writer
 * appends, the order of the calls is the order of the document. The modes supply the field names,
 * and the field catalogue supplies their types and attributes.
 */
#include "plugin/schema.h"

#include <string_view>

#include "plugin/json.h"
#include "plugin/protocolnames.h"
#include "plugin/responsebuffer.h"
#include "records/fieldcatalogue.h"

namespace hrg {
namespace {

using SchemaWriter = JsonWriter<ResponseBuffer>;

// This array drives the output, not the registry: a mode registered under a name that is absent
// here would not appear in the document.
constexpr std::string_view kModeOrder[] = {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"};

// Member names of the document.
constexpr std::string_view kNameMember = "Name";
constexpr std::string_view kTypeMember = "Type";
constexpr std::string_view kDescriptionMember = "Description";
constexpr std::string_view kMaxEpisodesMember = "MaxEpisodes";
constexpr std::string_view kHideSpellOutputMember = "HideSpellOutput";
constexpr std::string_view kInputSpellFieldsMember = "InputSpellFields";
constexpr std::string_view kInputEpisodeFieldsMember = "InputEpisodeFields";
constexpr std::string_view kOutputSpellFieldsMember = "OutputSpellFields";
constexpr std::string_view kOutputEpisodeFieldsMember = "OutputEpisodeFields";
constexpr std::string_view kSchemaHeaderMember = "SchemaHeader";
constexpr std::string_view kFormatMember = "Format";
constexpr std::string_view kVersionMember = "Version";
constexpr std::string_view kSpellEpisodeMember = "SpellEpisode";
constexpr std::string_view kModesMember = "Modes";

constexpr std::string_view kSchemaFormat = "SpellEpisode";
constexpr std::string_view kSchemaVersion = "1.4";
constexpr std::string_view kStringType = "string";
constexpr std::string_view kStringArrayType = "stringarray";
constexpr std::string_view kUnknownType = "default";
constexpr std::string_view kErrorArrayType = "errorarray";
constexpr std::string_view kRequiredAttribute = "required";
constexpr std::string_view kTrueValue = "true";

// For example, "Age" gives "string" and "Diagnosis" gives "stringarray". A name outside the
// catalogue is still published, with the type "default".
std::string_view TypeName(std::string_view field) {
  switch (FieldTypeOf(field)) {
    case FieldType::String:
      return kStringType;
    case FieldType::StringArray:
      return kStringArrayType;
    case FieldType::None:
      break;
  }
  return kUnknownType;
}

// The values are written as JSON strings, so a required field carries the text "true" and not a
// boolean. A field without attributes adds nothing to the open object. Must be called between
// StartField and EndObject.
void WriteAttributes(SchemaWriter& writer, std::string_view mode, std::string_view field) {
  const FieldAttributeList* attributes = FieldAttributesFor(mode, field);
  if (attributes == nullptr) return;
  for (const FieldAttribute& attribute : *attributes) {
    WriteJsonStringMember(writer, attribute.name, attribute.value);
  }
}

// Opens a field object and writes its kNameMember and kTypeMember; the caller adds
// attributes and closes it.
void StartField(SchemaWriter& writer, std::string_view name, std::string_view type) {
  writer.StartObject();
  WriteJsonStringMember(writer, kNameMember, name);
  WriteJsonStringMember(writer, kTypeMember, type);
}

// The attributes of the spell's identifier depend on the mode: the catalogue marks "Id" as
// required for "APC", while the other modes get the general entry, which has persistOnCopy alone.
void WriteInputSpellFields(SchemaWriter& writer, std::string_view mode) {
  WriteJsonKey(writer, kInputSpellFieldsMember);
  writer.StartArray();
  StartField(writer, kIdMember, kStringType);
  WriteAttributes(writer, mode, kIdMember);
  writer.EndObject();
  writer.EndArray();
}

void WriteInputEpisodeFields(SchemaWriter& writer, std::string_view mode, const FieldList& fields) {
  WriteJsonKey(writer, kInputEpisodeFieldsMember);
  writer.StartArray();
  StartField(writer, kIdMember, kStringType);
  // Written directly because the general catalogue entry for "Id" does not say required. Calling
  // WriteAttributes here as well would give the "APC" object a second "required" member.
  WriteJsonStringMember(writer, kRequiredAttribute, kTrueValue);
  writer.EndObject();
  for (const std::string& field : fields) {
    StartField(writer, field, TypeName(field));
    WriteAttributes(writer, mode, field);
    writer.EndObject();
  }
  writer.EndArray();
}

// Serves both the spell and the episode list, which differ in `member` and `fields`. The
// identifier and the errors come first whatever the mode lists, and no attributes are written
// because those describe input.
void WriteOutputFields(SchemaWriter& writer, std::string_view member, const FieldList& fields) {
  WriteJsonKey(writer, member);
  writer.StartArray();
  StartField(writer, kIdMember, kStringType);
  writer.EndObject();
  StartField(writer, kErrorsMember, kErrorArrayType);
  writer.EndObject();
  for (const std::string& field : fields) {
    StartField(writer, field, TypeName(field));
    writer.EndObject();
  }
  writer.EndArray();
}

// The name is both published and used as the key for the mode's own attributes in the two input
// lists.
void WriteMode(SchemaWriter& writer, const IModeProcessor& mode) {
  const std::string_view name = mode.GetName();
  writer.StartObject();
  WriteJsonStringMember(writer, kNameMember, name);
  WriteJsonStringMember(writer, kDescriptionMember, mode.GetDescription());
  WriteJsonKey(writer, kMaxEpisodesMember);
  writer.Int(mode.GetMaxEpisodes());
  WriteJsonKey(writer, kHideSpellOutputMember);
  writer.Bool(mode.GetHideSpellOutput());
  // The modes' input spell lists are not published: "Id" is the only one.
  WriteInputSpellFields(writer, name);
  WriteInputEpisodeFields(writer, name, mode.GetInputEpisodeFields());
  WriteOutputFields(writer, kOutputSpellFieldsMember, mode.GetOutputSpellFields());
  WriteOutputFields(writer, kOutputEpisodeFieldsMember, mode.GetOutputEpisodeFields());
  writer.EndObject();
}

int WriteDocument(const ModeRegistry& registry, char* buffer, uint64_t capacity) {
  ResponseBuffer output(buffer, capacity);
  SchemaWriter writer(output);
  writer.StartObject();
  WriteJsonKey(writer, kSchemaHeaderMember);
  writer.StartObject();
  WriteJsonStringMember(writer, kFormatMember, kSchemaFormat);
  WriteJsonStringMember(writer, kVersionMember, kSchemaVersion);
  writer.EndObject();
  WriteJsonKey(writer, kSpellEpisodeMember);
  writer.StartObject();
  WriteJsonKey(writer, kModesMember);
  writer.StartArray();
  for (std::string_view name : kModeOrder) {
    const auto found = registry.find(std::string(name));
    // A missing mode leaves no placeholder, so a registry holding just "EM" and "APC" yields two
    // objects, "APC" first.
    if (found != registry.end()) WriteMode(writer, *found->second);
  }
  writer.EndArray();
  writer.EndObject();
  writer.EndObject();  // flushes the NUL
  // The position must be read after the outermost EndObject, as the terminating NUL is written
  // there; an earlier reading would not account for it.
  return ResultOfPosition(output.position());
}

}  // namespace

int WriteSchema(const ModeRegistry& registry, char* buffer, uint64_t capacity) {
  // This check has to come before the try block, because the handler writes to buffer[0] and so
  // needs at least one byte.
  if (buffer == nullptr || capacity == 0) return 0;
  try {
    return WriteDocument(registry, buffer, capacity);
  } catch (...) {
    // The buffer may already hold the beginning of a document. Ending the text at its first byte
    // keeps the caller from reading a fragment as JSON.
    buffer[0] = '\0';
    return 0;
  }
}

}  // namespace hrg
