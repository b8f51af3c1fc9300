#include "plugin/schema.h"

namespace hrg {

// Placeholder until the schema writer is built.
int WriteSchema(const ModeRegistry&, char*, uint64_t) { return 0; }

}  // namespace hrg
