#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace hrg::cli {

// The separators a CSV input may use, the comma first (the default).
inline constexpr char kCsvSeparators[] = {',', ';', '\t', '|'};

// Spreadsheet programs often start a UTF-8 text with a byte order mark: an
// input may begin with one, and it is not part of the first line or cell.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One record of a CSV text: its cells and where it starts.
struct CsvRecord {
  std::vector<std::string> cells;
  long record = 0;    // 1-based number of the record; a blank line is a record too
  long line = 0;      // 1-based line on which the record starts
  std::string error;  // non-empty when the record is malformed (an open quote at the end)
};

// Reads separated records: a cell may be quoted ("..."), a doubled quote
// inside quotes is one quote, and quoted cells may hold separators and line
// breaks. A CR before a line break is dropped, so CRLF files read as LF files.
class CsvReader {
 public:
  explicit CsvReader(std::istream& input, char separator = ',')
      : input_(input), separator_(separator) {}
  // False at the end of the input.
  bool Next(CsvRecord& record);
  // The text of the record Next gave last, its lines joined by '\n': the
  // header is read before its separator is known, then split again.
  const std::string& text() const { return text_; }
  void setSeparator(char separator) { separator_ = separator; }

 private:
  std::istream& input_;
  char separator_;
  long line_ = 0;
  long record_ = 0;
  std::string text_;
  std::string more_;
};

// The cells of one record's text, split at `separator` outside quotes.
void SplitCsvRecord(std::string_view text, char separator, std::vector<std::string>& cells);

// `cell` without the blanks (spaces and tabs) around it.
std::string_view TrimmedCell(std::string_view cell);

// Appends one cell to `out`, quoted when it holds the separator, a quote, a
// CR or an LF.
void AppendCsvCell(std::string& out, std::string_view cell, char separator = ',');

// One record, cells separated by `separator`, ending with LF.
std::string CsvLine(const std::vector<std::string>& cells, char separator = ',');

}  // namespace hrg::cli
