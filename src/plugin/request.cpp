#include "plugin/request.h"

namespace hrg {

// Placeholder until request handling is built.
int ProcessRequest(const ModeRegistry&, const char*, char*, uint64_t) { return 0; }

}  // namespace hrg
