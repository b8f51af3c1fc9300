#include "plugin/request.h"

#include <optional>

#include "plugin/json.h"
#include "plugin/requestreader.h"
#include "plugin/responsebuffer.h"
#include "plugin/responsewriter.h"
#include "records/datarecord.h"
#include "records/errorcatalogue.h"

namespace hrg {
namespace {

constexpr uint64_t kMinimumCapacity = 256;
constexpr std::string_view kUnknownModeMessage =
    "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL";
constexpr std::string_view kInternalErrorMessage = "Internal grouping processor error";
constexpr char kEmptyResponse[] = "{}";

const IModeProcessor* FindMode(const ModeRegistry& registry, const std::string& name) {
  const auto found = registry.find(name);
  return found == registry.end() ? nullptr : found->second;
}

// A mode that throws is unusable for this request, just as one that returns
// false: the exception must not cross into the host.
bool RunMode(const IModeProcessor& mode, Spell& spell) {
  try {
    return mode.Process(spell);
  } catch (...) {
    return false;
  }
}

// Groups the spell with the named mode, or files the unknown-mode error.
// Returns what the response writes beyond errors and episode "Id"s.
ResponseContent Group(const ModeRegistry& registry, const RequestHeader& header, Spell& spell) {
  const IModeProcessor* mode = FindMode(registry, header.group);
  if (mode == nullptr) {
    spell.addError(ErrorEntry::FreeText(kPluginErrorField, kUnknownModeMessage, kSectionEpisode));
    return ResponseContent{};
  }
  ResponseContent content;
  content.outputSpellFields = &mode->GetOutputSpellFields();
  content.outputEpisodeFields = &mode->GetOutputEpisodeFields();
  content.extraSpellItems = &header.extraSpellItems;
  content.extraEpisodeItems = &header.extraEpisodeItems;
  content.grouped = RunMode(*mode, spell);
  if (!content.grouped) {
    spell.addError(ErrorEntry::FreeText(kPluginErrorField, kInternalErrorMessage, kSectionEpisode));
  }
  return content;
}

int ParseGroupAndRespond(const ModeRegistry& registry, const char* request, char* buffer,
                         uint64_t capacity) {
  Spell spell;
  ResponseBuffer output(buffer, capacity);
  ResponseWriter writer(output);
  writer.StartObject();
  const std::optional<RequestHeader> header =
      request == nullptr ? std::nullopt : ReadRequest(request, spell);
  if (header) {
    const ResponseContent content = Group(registry, *header, spell);
    WriteResponseMembers(writer, spell, content);
  }
  writer.EndObject();  // flushes the NUL
  return ResultOfPosition(output.position());
}

// The answer when the request could not be handled at all (memory ran out):
// the same "{}" as for a request that does not parse, written without
// allocating.
int WriteEmptyResponse(char* buffer) {
  for (size_t i = 0; i < sizeof(kEmptyResponse); ++i) buffer[i] = kEmptyResponse[i];
  return static_cast<int>(sizeof(kEmptyResponse));
}

}  // namespace

int ProcessRequest(const ModeRegistry& registry, const char* request, char* buffer,
                   uint64_t capacity) {
  if (buffer == nullptr || capacity < kMinimumCapacity) return 0;
  try {
    return ParseGroupAndRespond(registry, request, buffer, capacity);
  } catch (...) {
    return WriteEmptyResponse(buffer);
  }
}

}  // namespace hrg
