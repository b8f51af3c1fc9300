#pragma once

#include <cstdint>

#include "plugin/imodeprocessor.h"

namespace hrg {

// Groups one JSON request with the registered modes and writes the response
// into the host's buffer. Returns 0 for a null buffer or a capacity below 256
// (nothing written); otherwise the number of characters produced (see the
// public header for the exact meaning). Never throws.
int ProcessRequest(const ModeRegistry& registry, const char* request, char* buffer,
                   uint64_t capacity);

}  // namespace hrg
