#pragma once

#include <string_view>

#include "plugin/imodeprocessor.h"
#include "plugin/json.h"
#include "plugin/responsebuffer.h"
#include "plugin/responsejson.h"
#include "records/datarecord.h"

namespace hrg {

using ResponseWriter = ResponseJsonWriter;

// What a grouped request writes beyond "Success", "Errors" and the episode
// "Id"s. Output fields and extra items are written only when `grouped` (the
// mode was found and its Process returned true); the lists must then be set.
struct ResponseContent {
  bool grouped = false;
  const FieldList* outputSpellFields = nullptr;
  const FieldList* outputEpisodeFields = nullptr;
  const StringList* extraSpellItems = nullptr;
  const StringList* extraEpisodeItems = nullptr;
};

// Writes the members of the response root object (the caller opens and
// closes it): "Success", the spell's "Errors", the spell-level output, and
// "Episodes".
void WriteResponseMembers(ResponseWriter& writer, const Spell& spell,
                          const ResponseContent& content);

// Writes one item of `record` when its name is registered and the record
// holds an item of the registered kind under that name, empty or not.
void WriteItem(ResponseWriter& writer, const DataRecord& record, std::string_view name);

}  // namespace hrg
