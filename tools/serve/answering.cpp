#include "serve/answering.h"

#include <algorithm>

#include "cases.h"
#include "host.h"
#include "lineblocks.h"
#include "parallel.h"

namespace hrg::cli {
namespace {

// Blocks of lines in flight per worker, as in `hrg group`.
constexpr size_t kBlocksPerWorker = 8;

// Thrown by a stage to stop the pipeline once the batch is abandoned.
struct Abandoned {};

}  // namespace

int GroupAnswer(Processor& processor, const char* request, char* buffer, uint64_t length) {
  return processor.Process(0, request, buffer, length);
}

std::string_view AnswerWhole(AnswerCall call, Processor& processor, const char* request,
                             std::vector<char>& buffer) {
  return ProduceWhole(
      [&](char* output, uint64_t length) { return call(processor, request, output, length); },
      buffer);
}

StreamedBatch::StreamedBatch(AnswerCall call, Processor& processor, std::string mode,
                             unsigned workers)
    : call_(call), processor_(processor), mode_(std::move(mode)), workers_(std::max(workers, 1u)) {}

StreamedBatch::~StreamedBatch() {
  Abandon();
  if (grouping_.joinable()) grouping_.join();
}

void StreamedBatch::Feed(std::string_view bytes) {
  carry_.append(bytes);
  if (carry_.size() < LineBlockReader::kDefaultBlockBytes) return;
  const size_t lastNewline = carry_.rfind('\n');
  if (lastNewline == std::string::npos) return;  // a line longer than a block, so far
  std::string rest = carry_.substr(lastNewline + 1);
  carry_.resize(lastNewline + 1);
  Push(std::move(carry_));
  carry_ = std::move(rest);
}

void StreamedBatch::Finish() {
  if (!carry_.empty()) Push(std::move(carry_));
  carry_.clear();
  {
    std::lock_guard lock(mutex_);
    inputDone_ = true;
  }
  inputReady_.notify_all();
  // A batch of one block (or none) is grouped by Next, on its own thread.
}

void StreamedBatch::Abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    input_.clear();
  }
  inputReady_.notify_all();
  outputReady_.notify_all();
}

void StreamedBatch::Push(std::string lines) {
  Block block;
  block.firstLine = nextLine_;
  nextLine_ += std::count(lines.begin(), lines.end(), '\n');
  block.lines = std::move(lines);
  bool start = false;
  {
    std::lock_guard lock(mutex_);
    if (abandoned_) return;
    input_.push_back(std::move(block));
    // The first block waits until a second comes or the input ends, so that
    // a batch of one block is grouped without threads of its own.
    start = !threaded_ && input_.size() > 1;
    threaded_ = threaded_ || start;
  }
  inputReady_.notify_one();
  if (start) grouping_ = std::thread([this] { Group(); });
}

bool StreamedBatch::Next(std::string& piece) {
  std::unique_lock lock(mutex_);
  if (!threaded_ && inputDone_ && !grouped_) {
    // One block at most: grouped here.
    grouped_ = true;
    if (!abandoned_ && !input_.empty()) {
      Block block = std::move(input_.front());
      input_.clear();
      lock.unlock();
      std::vector<char> buffer;
      AnswerBlock(block, buffer);
      lock.lock();
      output_.push_back(std::move(block.output));
    }
  }
  outputReady_.wait(lock, [this] { return abandoned_ || !output_.empty() || grouped_; });
  if (abandoned_ || output_.empty()) return false;
  piece = std::move(output_.front());
  output_.pop_front();
  return true;
}

void StreamedBatch::Group() {
  std::vector<Block> slots(static_cast<size_t>(workers_) * kBlocksPerWorker + 1);
  std::vector<std::vector<char>> buffers(workers_);
  PipelineStages stages;
  stages.read = [&](size_t slot) {
    std::unique_lock lock(mutex_);
    inputReady_.wait(lock, [this] { return abandoned_ || !input_.empty() || inputDone_; });
    if (abandoned_) throw Abandoned{};
    if (input_.empty()) return false;
    slots[slot] = std::move(input_.front());
    input_.pop_front();
    return true;
  };
  stages.work = [&](size_t slot, unsigned worker) {
    if (abandoned_) throw Abandoned{};
    AnswerBlock(slots[slot], buffers[worker]);
  };
  stages.write = [&](size_t slot) {
    {
      std::lock_guard lock(mutex_);
      output_.push_back(std::move(slots[slot].output));
    }
    outputReady_.notify_one();
  };
  try {
    RunOrderedPipeline(workers_, slots.size(), stages);
  } catch (const Abandoned&) {
  }
  {
    std::lock_guard lock(mutex_);
    grouped_ = true;
  }
  outputReady_.notify_all();
}

// The output records of a block's lines, as `hrg group` writes them to JSON
// Lines. A line that names "Group" goes to the plug-in as it stands; one the
// plug-in does not take, and any other line, is made into a request (or an
// input error) by CompleteCase first, as `hrg group` does.
void StreamedBatch::AnswerBlock(Block& block, std::vector<char>& buffer) const {
  block.output.clear();
  VisitLines(block.lines, block.firstLine, [&](std::string_view text, long line) {
    std::string_view request = text;
    if (line == 1 && request.starts_with(kByteOrderMark)) {
      request.remove_prefix(kByteOrderMark.size());
    }
    if (request.find(kGroupKey) != std::string_view::npos) {
      const std::string_view response = AnswerWhole(call_, processor_, request.data(), buffer);
      if (!response.empty() && response != kRejectedResponse) {
        block.output.append(response);
        block.output.push_back('\n');
        return;
      }
    }
    Case each;
    each.line = line;
    each.rawLine.assign(text);
    CompleteCase(each, mode_);
    std::string_view response;
    if (each.inputError.empty()) {
      response = AnswerWhole(call_, processor_, each.request.c_str(), buffer);
      if (response.empty()) {
        each.inputError = LineError(line, kResponseTooLargeMessage);
      } else if (response == kRejectedResponse) {
        each.inputError = LineError(line, kRejectedMessage);
      }
    }
    if (each.inputError.empty()) {
      block.output.append(response);
    } else {
      block.output += UnusableInputRecord(each);
    }
    block.output.push_back('\n');
  });
}

}  // namespace hrg::cli
