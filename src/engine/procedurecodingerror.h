#pragma once

#include <string_view>

#include "records/errorcatalogue.h"

namespace hrg {

// The message that a procedure match's error code files: "UZ05" an invalid
// procedure, "UZ06" a poorly coded one; kMsgEmpty for any other code. Shared
// by the procedure derivation and the unbundling of admitted care and
// outpatients.
MessageId ProcedureCodingError(std::string_view hrgError);

}  // namespace hrg
