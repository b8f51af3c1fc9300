#include "lineblocks.h"

namespace hrg::cli {
namespace {

long CountNewlines(std::string_view text) {
  long count = 0;
  for (const char *at = text.data(), *end = text.data() + text.size();; ++at, ++count) {
    at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
    if (at == nullptr) return count;
  }
}

}  // namespace

bool LineBlockReader::Next(std::string& block, long& firstLine) {
  block.assign(carry_);
  carry_.clear();
  for (;;) {
    const size_t kept = block.size();
    block.resize(kept + blockBytes_);
    input_.read(block.data() + kept, static_cast<std::streamsize>(blockBytes_));
    const size_t read = static_cast<size_t>(input_.gcount());
    block.resize(kept + read);
    if (read < blockBytes_) break;  // the end of the input (or a failed read)
    // Only the bytes just read can hold a '\n': the kept ones were searched.
    const size_t lastNewline = std::string_view(block).substr(kept).rfind('\n');
    if (lastNewline != std::string_view::npos) {
      carry_.assign(block, kept + lastNewline + 1);
      block.resize(kept + lastNewline + 1);
      break;
    }
    // No line has ended yet: one line is longer than a block.
  }
  if (block.empty()) return false;
  firstLine = nextLine_;
  nextLine_ += CountNewlines(block);
  consumed_ += block.size();
  return true;
}

}  // namespace hrg::cli
