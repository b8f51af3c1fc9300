#pragma once

#include <optional>
#include <string>

#include "records/datarecord.h"

namespace hrg {

// What the writer needs from a request beyond the Spell itself.
struct RequestHeader {
  std::string group;
  // String elements of "ExtraSpellItems" / "ExtraEpisodeItems", in order;
  // empty when the member is absent or not an array.
  StringList extraSpellItems;
  StringList extraEpisodeItems;
};

// Parses `text` (NUL-terminated) and fills `spell` from its "Spell" member
// while it reads, without building a document tree. Of each root member name
// only the first member counts; a "Spell" that is missing or not an object
// leaves the spell empty.
//
// Within the spell and each episode every member counts, in document order: a
// string member sets the string item of its name (a later duplicate wins), an
// array member appends its string elements to the array item of its name
// (created even when the array holds no strings; duplicates append to one
// list), and members of other types are ignored. Names and texts end at an
// escaped NUL. A member of the spell whose name begins with "Episodes" is
// never an item: when it is an array, each element adds one episode (an
// element that is not an object becomes an empty episode, so that the
// response still has one object per element of the request, in order).
//
// None when the text does not parse, the root is not an object, or the root
// has no "Group" string; the response is then "{}" and `spell` must not be
// used. A "Group" that is not a string is treated like a missing one: without
// a name there is no mode to report against, and an object with a wrong-typed
// "Group" is no request.
std::optional<RequestHeader> ReadRequest(const char* text, Spell& spell);

}  // namespace hrg
