/*
 * Splits comma-separated text into records and quotes cells for output. Next scans one line at a
 * time, and its quote state carries over line ends, so a record may span several lines. An
 * unclosed quote still returns true, with `error` set, so callers must look at both.
 */
#include "csv.h"

namespace hrg::cli {
namespace {

constexpr char kQuote = '"';
constexpr char kSeparator = ',';

// Reads one line without its line end (LF or CRLF).
bool ReadLine(std::istream& input, std::string& line) {
  if (!std::getline(input, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

bool CsvReader::Next(CsvRecord& record) {
  record.cells.clear();
  record.error.clear();
  std::string line;
  if (!ReadLine(input_, line)) return false;
  ++line_;
  record.line = line_;
  // There is always a current cell to append to, so a blank line gives one empty cell.
  record.cells.emplace_back();
  bool inQuotes = false;
  for (;;) {
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      std::string& cell = record.cells.back();
      if (inQuotes) {
        if (c != kQuote) {
          cell.push_back(c);
        } else if (i + 1 < line.size() && line[i + 1] == kQuote) {
          cell.push_back(kQuote);
          ++i;
        } else {
          inQuotes = false;
        }
      } else if (c == kQuote) {
        // Quotes may open in mid-cell: ab"c,d"e reads as the single cell abc,de.
        inQuotes = true;
      } else if (c == kSeparator) {
        record.cells.emplace_back();
      } else {
        cell.push_back(c);
      }
    }
    if (!inQuotes) return true;
    // A quoted cell runs on over the line break.
    if (!ReadLine(input_, line)) {
      record.error = "a quoted cell is not closed before the end of the input";
      return true;
    }
    // Only the reader's count moves on; record.line stays at the record's first line.
    ++line_;
    record.cells.back().push_back('\n');
  }
}

void AppendCsvCell(std::string& out, std::string_view cell) {
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(cell);
    return;
  }
  out.push_back(kQuote);
  for (const char c : cell) {
    // Doubled so that Next reads it back as one: a"b is written as "a""b".
    if (c == kQuote) out.push_back(kQuote);
    out.push_back(c);
  }
  out.push_back(kQuote);
}

std::string CsvLine(const std::vector<std::string>& cells) {
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out.push_back(kSeparator);
    AppendCsvCell(out, cells[i]);
  }
  out.push_back('\n');
  return out;
}

}  // namespace hrg::cli
