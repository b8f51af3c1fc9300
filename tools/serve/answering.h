#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/processor.h"

namespace hrg::cli {

// How one request is answered on a processor: with CS_Process's buffer and
// result rules, and its response bytes.
using AnswerCall = int (*)(Processor& processor, const char* request, char* buffer,
                           uint64_t length);

// Grouping: the processor's Process, the bytes CS_Process writes.
int GroupAnswer(Processor& processor, const char* request, char* buffer, uint64_t length);

// The engine's explanation call: the response of GroupAnswer with its
// "Explain" member before the final brace. Null while the engine offers none;
// POST /v1/explain then answers 501 and the page groups without it.
inline constexpr AnswerCall kExplainAnswer = nullptr;

// The whole answer of `call` to `request` (a C string); the buffer grows as
// for `hrg group`. Empty when no buffer the tool allows holds it.
std::string_view AnswerWhole(AnswerCall call, Processor& processor, const char* request,
                             std::vector<char>& buffer);

// Receives a batch's output in input order, in pieces of whole lines; false
// when the output cannot be taken any more (the client has gone).
using BatchWriter = std::function<bool(std::string_view lines)>;

// Answers a JSON Lines batch line by line, as `hrg group` does: the response
// of every line that is not blank, in order, each followed by '\n', and for a
// line that is not a request the same record with its "INPUT" error. A line
// that names no "Group" is given `mode` when that is not empty. Groups on up
// to `workers` threads when the batch is larger than one block of lines.
// False when `write` refused output (the rest is then not answered).
bool AnswerBatch(AnswerCall call, Processor& processor, const std::string& batch,
                 const std::string& mode, unsigned workers, const BatchWriter& write);

}  // namespace hrg::cli
