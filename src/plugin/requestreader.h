#pragma once

#include <optional>
#include <string>

#include "plugin/json.h"
#include "records/datarecord.h"

namespace hrg {

// What the writer needs from a request beyond the Spell itself.
struct RequestHeader {
  std::string group;
  // String elements of "ExtraSpellItems" / "ExtraEpisodeItems", in order;
  // empty when the member is absent or not an array.
  StringList extraSpellItems;
  StringList extraEpisodeItems;
  // The "Spell" member, or null when it is missing or not an object.
  const JsonValue* spell = nullptr;
};

// Parses `text` (NUL-terminated) into `document` and reads the root members.
// None when the text does not parse, the root is not an object, or the root
// has no "Group" string; the response is then "{}". A "Group" that is not a
// string is treated like a missing one: without a name there is no mode to
// report against, and an object with a wrong-typed "Group" is no request.
std::optional<RequestHeader> ReadRequest(JsonDocument& document, const char* text);

// Fills `record` from the members of `object`, in document order: a string
// member sets the string item of its name (a later duplicate wins), an array
// member appends its string elements to the array item of its name (created
// even when the array holds no strings; duplicates append to one list), and
// members of other types are ignored. Names and texts end at an escaped NUL.
void FillRecord(DataRecord& record, const JsonValue& object);

// Fills the spell from the "Spell" object: its items as FillRecord does, and
// the episodes from every member whose name begins with "Episodes". Such a
// member is never an item; when it is not an array it adds no episodes. An
// episode element that is not an object becomes an empty episode, so that the
// response still has one object per element of the request, in order.
void FillSpell(Spell& spell, const JsonValue& object);

}  // namespace hrg
