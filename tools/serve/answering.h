#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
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

// A JSON Lines batch answered line by line as `hrg group` does, while it
// arrives: the response of every line that is not blank, in order, each
// followed by '\n', and for a line that is not a request the same record
// with its "INPUT" error; a line that names no "Group" is given `mode` when
// that is not empty. The input is cut into blocks of whole lines that up to
// `workers` threads group as soon as each is whole, so that grouping goes on
// while the rest arrives.
//
// One thread feeds the input (Feed, then Finish or Abandon); one thread,
// the same or another, takes the output (Next). The processor must outlive
// the batch.
class StreamedBatch {
 public:
  StreamedBatch(AnswerCall call, Processor& processor, std::string mode, unsigned workers);
  // Stops the grouping (as Abandon) unless it has ended, and waits for it.
  ~StreamedBatch();
  StreamedBatch(const StreamedBatch&) = delete;
  StreamedBatch& operator=(const StreamedBatch&) = delete;

  // The next bytes of the input, cut anywhere.
  void Feed(std::string_view bytes);
  // The input is whole.
  void Finish();
  // The input or the output is not wanted any more: the grouping stops as
  // soon as it can and Next gives nothing more.
  void Abandon();
  // Waits for the next piece of output (the responses of whole lines) and
  // moves it into `piece`; false once the output is complete or abandoned.
  bool Next(std::string& piece);

 private:
  struct Block {
    std::string lines;
    long firstLine = 0;
    std::string output;
  };
  void Push(std::string lines);
  void Group();
  void AnswerBlock(Block& block, std::vector<char>& buffer) const;

  AnswerCall call_;
  Processor& processor_;
  std::string mode_;
  unsigned workers_;
  // The end of the input that is not a whole block yet, and the number of
  // the next line to be cut.
  std::string carry_;
  long nextLine_ = 1;

  std::mutex mutex_;
  std::condition_variable inputReady_, outputReady_;
  std::deque<Block> input_;
  std::deque<std::string> output_;
  bool inputDone_ = false;
  bool threaded_ = false;  // the grouping thread was started
  bool grouped_ = false;
  std::atomic<bool> abandoned_{false};  // set under the mutex, read by the workers too
  std::thread grouping_;  // started with the second block
};

}  // namespace hrg::cli
