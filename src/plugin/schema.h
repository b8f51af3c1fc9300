#pragma once

#include <cstdint>

#include "plugin/imodeprocessor.h"

namespace hrg {

// Writes the schema document of the registered modes, in the fixed order
// "APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"; a name missing from the
// registry is left out, so before the first successful preparation "Modes"
// is empty. Returns 0 for a null buffer or a capacity of 0 (nothing
// written); otherwise as ProcessRequest, without the minimum capacity.
// Never throws: if memory runs out, the buffer holds an empty text and the
// result is 0.
int WriteSchema(const ModeRegistry& registry, char* buffer, uint64_t capacity);

}  // namespace hrg
