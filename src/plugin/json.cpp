/*
 * Out-of-line throw behind RAPIDJSON_ASSERT; the failed condition's text becomes the message.
 */
#include "plugin/json.h"

namespace hrg {

void ThrowJsonContractError(const char* condition) { throw JsonContractError(condition); }

}  // namespace hrg
