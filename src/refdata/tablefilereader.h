#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/blowfish.h"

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

  TableFileReader() = default;
  TableFileReader(const TableFileReader&) = delete;
  TableFileReader& operator=(const TableFileReader&) = delete;

  // True when the file is open and ready. Fails for an empty key.
  bool Open(const std::string& path, std::string_view key, const TableFileOptions& options);

  // Number of fields of the record just read, or 0 at the end of the data.
  int ReadRecord();

  // The fields of the record last read; valid until the next ReadRecord.
  const std::vector<std::string>& fields() const { return fields_; }

  // True when reading stopped on a read error rather than at the end of the file.
  bool failed() const { return readError_; }

 private:
  bool FillBuffer();

  Blowfish cipher_;
  std::ifstream stream_;
  int32_t position_ = 0;
  int32_t count_ = 0;
  char buffer_[kBlockSize] = {};
  std::vector<std::string> fields_;
  TableFileOptions options_;
  bool readError_ = false;
};

}  // namespace hrg
