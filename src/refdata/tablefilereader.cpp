#include "refdata/tablefilereader.h"

#include <algorithm>
#include <cstring>

namespace hrg {
namespace {

constexpr char kLineFeed = '\n';

// Whole 8-byte blocks that hold `count` bytes.
size_t BlockBytes(int32_t count) { return (static_cast<size_t>(count) + 7) / 8 * 8; }

}  // namespace

bool TableFileReader::Open(const std::string& path, std::string_view key,
                           const TableFileOptions& options) {
  // The key schedule needs at least one byte; an empty key cannot decipher.
  if (!cipher_.SetKey(key)) return false;
  stream_.open(path, std::ios::in | std::ios::binary);
  options_ = options;
  position_ = 0;
  count_ = 0;
  readError_ = false;
  if (!stream_.is_open() || stream_.fail()) return false;
  if (options_.skipHeader) {
    FillBuffer();
    // Only the first block is searched; quotes have no effect in the header.
    const char* begin = buffer_;
    const char* end = buffer_ + count_;
    const char* lineFeed = std::find(begin, end, kLineFeed);
    position_ = lineFeed == end ? count_ : static_cast<int32_t>(lineFeed - begin) + 1;
  }
  return true;
}

bool TableFileReader::FillBuffer() {
  position_ = 0;
  count_ = 0;
  if (!stream_.is_open() || stream_.fail()) return false;
  // Zeroed first, so a short final block is deciphered over zeros rather than
  // over the bytes of the previous block.
  std::memset(buffer_, 0, sizeof buffer_);
  stream_.read(buffer_, kBlockSize);
  count_ = static_cast<int32_t>(stream_.gcount());
  // Stopping short without reaching the end of the file is a read error (for
  // example a path that names a directory), not the end of the data.
  if (stream_.bad() || (stream_.fail() && !stream_.eof())) readError_ = true;
  if (count_ > 0) cipher_.DecipherBytes(buffer_, BlockBytes(count_));
  return count_ > 0;
}

int TableFileReader::ReadRecord() {
  fields_.assign(1, std::string());
  bool inQuotes = false;
  for (;;) {
    if (position_ >= count_ && !FillBuffer()) break;
    while (position_ < count_) {
      const char c = buffer_[position_++];
      if (c == options_.quote) {
        inQuotes = !inQuotes;
      } else if (inQuotes) {
        fields_.back().push_back(c);
      } else if (c == options_.separator) {
        fields_.emplace_back();
      } else if (c == kLineFeed) {
        return static_cast<int>(fields_.size());
      } else {
        fields_.back().push_back(c);
      }
    }
    // A full block may be followed by more; a short one was the last.
    if (count_ != kBlockSize) break;
  }
  if (fields_.back().empty()) {
    fields_.clear();
    return 0;
  }
  return static_cast<int>(fields_.size());
}

}  // namespace hrg
