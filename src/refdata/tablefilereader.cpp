#include "refdata/tablefilereader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hrg {
namespace {

constexpr char kLineFeed = '\n';

// Whole 8-byte blocks that hold `count` bytes.
size_t BlockBytes(int32_t count) { return (static_cast<size_t>(count) + 7) / 8 * 8; }

std::string TooLong() {
  return "is longer than " + std::to_string(TableFileReader::kMaxRecordBytes >> 20) + " MiB";
}

std::string TooManyFields() {
  return "has more than " + std::to_string(TableFileReader::kMaxRecordFields) + " fields";
}

}  // namespace

bool TableFileReader::Open(TableFile file, std::string_view key, const TableFileOptions& options) {
  file_ = std::move(file);
  options_ = options;
  position_ = 0;
  count_ = 0;
  line_ = 1;
  problem_ = file_.problem();
  // The key schedule needs at least one byte; an empty key cannot decipher.
  if (!cipher_.SetKey(key) && problem_.empty()) problem_ = "the table key is empty";
  if (!file_.isOpen() || failed()) return false;
  if (options_.skipHeader) {
    FillBuffer();
    // Only the first block is searched; quotes have no effect in the header.
    const char* begin = buffer_;
    const char* end = buffer_ + count_;
    const char* lineFeed = std::find(begin, end, kLineFeed);
    position_ = lineFeed == end ? count_ : static_cast<int32_t>(lineFeed - begin) + 1;
    if (lineFeed != end) ++line_;
  }
  return true;
}

bool TableFileReader::Open(const std::string& path, std::string_view key,
                           const TableFileOptions& options) {
  return Open(OpenTableFile(path), key, options);
}

bool TableFileReader::FillBuffer() {
  position_ = 0;
  count_ = 0;
  if (!file_.isOpen() || failed()) return false;
  // Zeroed first, so a short final block is deciphered over zeros rather than
  // over the bytes of the previous block.
  std::memset(buffer_, 0, sizeof buffer_);
  count_ = static_cast<int32_t>(file_.Read(buffer_, kBlockSize));
  // Stopping short without reaching the end of the file is a read error, not
  // the end of the data.
  problem_ = file_.problem();
  if (count_ > 0) cipher_.DecipherBytes(buffer_, BlockBytes(count_));
  return count_ > 0;
}

int TableFileReader::StopDamaged(int64_t line, const std::string& what) {
  problem_ = file_.name() + " is damaged: the record at line " + std::to_string(line) + " " + what;
  fields_.clear();
  position_ = 0;
  count_ = 0;
  return 0;
}

int TableFileReader::ReadRecord() {
  fields_.assign(1, std::string());
  bool inQuotes = false;
  const int64_t firstLine = line_;
  size_t recordBytes = 0;  // in the blocks before the current one
  for (;;) {
    if (position_ >= count_ && !FillBuffer()) break;
    const int32_t start = position_;
    while (position_ < count_) {
      const char c = buffer_[position_++];
      if (c == options_.quote) {
        inQuotes = !inQuotes;
      } else if (inQuotes) {
        if (c == kLineFeed) ++line_;
        fields_.back().push_back(c);
      } else if (c == options_.separator) {
        if (fields_.size() == kMaxRecordFields) return StopDamaged(firstLine, TooManyFields());
        fields_.emplace_back();
      } else if (c == kLineFeed) {
        ++line_;
        const size_t length = recordBytes + static_cast<size_t>(position_ - 1 - start);
        if (length > kMaxRecordBytes) return StopDamaged(firstLine, TooLong());
        return static_cast<int>(fields_.size());
      } else {
        fields_.back().push_back(c);
      }
    }
    recordBytes += static_cast<size_t>(count_ - start);
    if (recordBytes > kMaxRecordBytes) return StopDamaged(firstLine, TooLong());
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
