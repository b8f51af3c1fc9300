#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace hrg::cli {

// One record of a CSV text: its cells and where it starts.
struct CsvRecord {
  std::vector<std::string> cells;
  long line = 0;      // 1-based line on which the record starts
  std::string error;  // non-empty when the record is malformed (an open quote at the end)
};

// Reads comma-separated records: a cell may be quoted ("..."), a doubled
// quote inside quotes is one quote, and quoted cells may hold commas and line
// breaks. A CR before a line break is dropped, so CRLF files read as LF files.
class CsvReader {
 public:
  explicit CsvReader(std::istream& input) : input_(input) {}
  // False at the end of the input.
  bool Next(CsvRecord& record);
  long line() const { return line_; }

 private:
  std::istream& input_;
  long line_ = 0;
};

// Appends one cell to `out`, quoted when it holds a comma, a quote, a CR or an LF.
void AppendCsvCell(std::string& out, std::string_view cell);

// One record, cells separated by commas, ending with LF.
std::string CsvLine(const std::vector<std::string>& cells);

}  // namespace hrg::cli
