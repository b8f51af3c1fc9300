#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string>
#include <string_view>

namespace hrg::cli {

// Reads a text in blocks of whole lines. Reading a batch this way costs one
// copy of its bytes and no allocation per line, so that the thread reading
// the input stays light next to the threads grouping it; the lines are found
// in a block by whoever handles it (VisitLines).
class LineBlockReader {
 public:
  static constexpr size_t kDefaultBlockBytes = 64 * 1024;

  explicit LineBlockReader(std::istream& input, size_t blockBytes = kDefaultBlockBytes)
      : input_(input), blockBytes_(blockBytes == 0 ? 1 : blockBytes) {}

  // Fills `block` with the next whole lines, each with its '\n' (only the
  // last line of the input may lack it): about `blockBytes` of them, more
  // when a line is longer. `firstLine` is set to the number of the block's
  // first line, counted from 1. False when the input has nothing left.
  bool Next(std::string& block, long& firstLine);

  // Bytes of the input handed out in blocks so far.
  uint64_t consumed() const { return consumed_; }

 private:
  std::istream& input_;
  size_t blockBytes_;
  std::string carry_;  // the start of a line, read after the last block's last '\n'
  long nextLine_ = 1;
  uint64_t consumed_ = 0;
};

// Calls visit(text, number) for every line of `block` (as LineBlockReader
// gives it, its first line numbered `firstLine`) that is not blank. Each
// line's '\n' is overwritten with a zero byte, so that `text` (the line
// without it) is also a C string; a block is visited once.
template <typename Visit>
void VisitLines(std::string& block, long firstLine, Visit&& visit) {
  char* const data = block.data();
  const size_t size = block.size();
  long number = firstLine;
  for (size_t start = 0; start < size; ++number) {
    char* const newline = static_cast<char*>(std::memchr(data + start, '\n', size - start));
    const size_t end = newline != nullptr ? static_cast<size_t>(newline - data) : size;
    if (newline != nullptr) *newline = '\0';
    const std::string_view text(data + start, end - start);
    start = end + 1;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
    visit(text, number);
  }
}

}  // namespace hrg::cli
