#pragma once

#include <cstdint>

#include "plugin/imodeprocessor.h"

namespace hrg {

// Writes the schema document of the registered modes. Returns 0 for a null
// buffer or a capacity of 0 (nothing written); otherwise as ProcessRequest,
// without the minimum capacity.
int WriteSchema(const ModeRegistry& registry, char* buffer, uint64_t capacity);

}  // namespace hrg
