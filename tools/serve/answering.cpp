#include "serve/answering.h"

#include <sstream>

#include "cases.h"
#include "host.h"
#include "lineblocks.h"
#include "parallel.h"

namespace hrg::cli {
namespace {

// Blocks of lines in flight per worker, as in `hrg group`.
constexpr size_t kBlocksPerWorker = 8;

// Thrown by the writing stage to stop the pipeline when the client has gone.
struct OutputRefused {};

struct Batch {
  AnswerCall call;
  Processor& processor;
  const std::string& mode;
};

// The output record of line `line`, as `hrg group` writes it to JSON Lines.
// A line that names "Group" goes to the plug-in as it stands; one the plug-in
// does not take, and any other line, is made into a request (or an input
// error) by CompleteCase first, as `hrg group` does.
void AnswerLine(std::string_view text, long line, const Batch& batch, std::vector<char>& buffer,
                std::string& output) {
  std::string_view request = text;
  if (line == 1 && request.starts_with(kByteOrderMark)) {
    request.remove_prefix(kByteOrderMark.size());
  }
  if (request.find(kGroupKey) != std::string_view::npos) {
    const std::string_view response =
        AnswerWhole(batch.call, batch.processor, request.data(), buffer);
    if (!response.empty() && response != kRejectedResponse) {
      output.append(response);
      output.push_back('\n');
      return;
    }
  }
  Case each;
  each.line = line;
  each.rawLine.assign(text);
  CompleteCase(each, batch.mode);
  std::string_view response;
  if (each.inputError.empty()) {
    response = AnswerWhole(batch.call, batch.processor, each.request.c_str(), buffer);
    if (response.empty()) {
      each.inputError = LineError(line, kResponseTooLargeMessage);
    } else if (response == kRejectedResponse) {
      each.inputError = LineError(line, kRejectedMessage);
    }
  }
  if (each.inputError.empty()) {
    output.append(response);
  } else {
    output += UnusableInputRecord(each);
  }
  output.push_back('\n');
}

struct Block {
  std::string lines;
  long firstLine = 0;
  std::string output;
};

void AnswerBlock(Block& block, const Batch& batch, std::vector<char>& buffer) {
  block.output.clear();
  VisitLines(block.lines, block.firstLine, [&](std::string_view text, long line) {
    AnswerLine(text, line, batch, buffer, block.output);
  });
}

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

bool AnswerBatch(AnswerCall call, Processor& processor, const std::string& batch,
                 const std::string& mode, unsigned workers, const BatchWriter& write) {
  const Batch how{call, processor, mode};
  std::istringstream input(batch);
  LineBlockReader reader(input);
  // A batch of one block is answered on the calling thread.
  Block first;
  if (!reader.Next(first.lines, first.firstLine)) return true;
  if (batch.size() <= LineBlockReader::kDefaultBlockBytes || workers <= 1) {
    std::vector<char> buffer;
    for (bool more = true; more; more = reader.Next(first.lines, first.firstLine)) {
      AnswerBlock(first, how, buffer);
      if (!write(first.output)) return false;
    }
    return true;
  }
  std::vector<Block> blocks(static_cast<size_t>(workers) * kBlocksPerWorker + 1);
  std::vector<std::vector<char>> buffers(workers);
  bool haveFirst = true;
  PipelineStages stages;
  stages.read = [&](size_t slot) {
    if (!haveFirst) return reader.Next(blocks[slot].lines, blocks[slot].firstLine);
    haveFirst = false;
    blocks[slot] = std::move(first);
    return true;
  };
  stages.work = [&](size_t slot, unsigned worker) {
    AnswerBlock(blocks[slot], how, buffers[worker]);
  };
  stages.write = [&](size_t slot) {
    if (!write(blocks[slot].output)) throw OutputRefused{};
  };
  try {
    RunOrderedPipeline(workers, blocks.size(), stages);
  } catch (const OutputRefused&) {
    return false;
  }
  return true;
}

}  // namespace hrg::cli
