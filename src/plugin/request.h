#pragma once

#include <cstdint>

#include "plugin/imodeprocessor.h"

namespace hrg {

// Groups one JSON request (NUL-terminated) with the registered modes and
// writes the compact JSON response into the host's buffer. Returns 0 for a
// null buffer or a capacity below 256 (nothing written); otherwise the number
// of characters produced: the response length plus its NUL when both fitted,
// the full response length when it was cut (the buffer then holds the first
// capacity - 1 characters and a NUL), INT_MAX when that number is larger.
// A null request, one that does not parse, whose root is not an object or
// that has no "Group" string gets "{}"; a missing or non-object "Spell" is
// grouped as an empty spell. Never throws: a mode that throws is
// reported as an internal grouping error, running out of memory gives "{}".
int ProcessRequest(const ModeRegistry& registry, const char* request, char* buffer,
                   uint64_t capacity);

}  // namespace hrg
