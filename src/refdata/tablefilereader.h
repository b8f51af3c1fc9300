#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/blowfish.h"
#include "refdata/tablefile.h"

namespace hrg {

struct TableFileOptions {
  bool skipHeader = false;
  char separator = ',';
  char quote = '"';
};

// Deciphers one enciphered table file block by block and cuts the plaintext
// into CSV records. Used by one loader for one file; never shared.
class TableFileReader {
 public:
  static constexpr int32_t kBlockSize = 4096;
  // The longest record (its bytes before the LF) and the most fields of one
  // record. Real tables stay far below both; a record beyond either means a
  // damaged file, and reading stops there instead of growing one record
  // until memory runs out.
  static constexpr size_t kMaxRecordBytes = size_t{16} << 20;
  static constexpr size_t kMaxRecordFields = size_t{1} << 16;

  TableFileReader() = default;
  TableFileReader(const TableFileReader&) = delete;
  TableFileReader& operator=(const TableFileReader&) = delete;

  // True when the file is open and ready. Fails for an empty key and for a
  // file that did not open (see TableFile).
  bool Open(TableFile file, std::string_view key, const TableFileOptions& options);
  bool Open(const std::string& path, std::string_view key, const TableFileOptions& options);

  // Number of fields of the record just read, or 0 at the end of the data.
  int ReadRecord();

  // The fields of the record last read; valid until the next ReadRecord.
  const std::vector<std::string>& fields() const { return fields_; }

  // True when Open failed, or when reading stopped on a read error or on a
  // record beyond the limits rather than at the end of the file.
  bool failed() const { return !problem_.empty(); }
  // Why: a sentence that names the file (and the line of a record beyond the
  // limits). Empty while nothing failed.
  const std::string& problem() const { return problem_; }

 private:
  bool FillBuffer();
  // Ends the data at a record beyond the limits, with the problem saying so.
  int StopDamaged(int64_t line, const std::string& what);

  Blowfish cipher_;
  TableFile file_;
  int32_t position_ = 0;
  int32_t count_ = 0;
  char buffer_[kBlockSize] = {};
  std::vector<std::string> fields_;
  TableFileOptions options_;
  int64_t line_ = 1;  // of the next byte to scan
  std::string problem_;
};

}  // namespace hrg
