/*
 * Splits CSV text into cells and writes cells back as CSV. CsvReader::Next gathers lines until the
 * quotes balance, then hands the joined text to SplitCsvRecord, which removes the quoting; in the
 * other direction CsvLine joins cells that AppendCsvCell quotes where needed.
 */
#include "csv.h"

#include <algorithm>

namespace hrg::cli {
namespace {

constexpr char kQuote = '"';

// Reads one line without its line end (LF or CRLF).
bool ReadLine(std::istream& input, std::string& line) {
  if (!std::getline(input, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

size_t Quotes(std::string_view text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), kQuote));
}

}  // namespace

bool CsvReader::Next(CsvRecord& record) {
  record.cells.clear();
  record.error.clear();
  if (!ReadLine(input_, text_)) return false;
  record.line = ++line_;
  record.record = ++record_;
  // Every quote opens or closes a quoted stretch, except a doubled one
  // inside, which counts twice: the record ends at a line whose quotes make
  // the count even.
  size_t quotes = Quotes(text_);
  while (quotes % 2 == 1) {
    if (!ReadLine(input_, more_)) {
      // The text read so far is still split and Next still returns true, so callers must look at
      // error, not only at the result.
      record.error = "a quoted cell is not closed before the end of the input";
      break;
    }
    ++line_;
    text_.push_back('\n');
    text_ += more_;
    quotes += Quotes(more_);
  }
  SplitCsvRecord(text_, separator_, record.cells);
  return true;
}

void SplitCsvRecord(std::string_view text, char separator, std::vector<std::string>& cells) {
  cells.clear();
  // There is at least one cell, even for an empty text; HeaderCells relies on this when it takes
  // the front cell.
  cells.emplace_back();
  bool inQuotes = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Taken anew for each character, because emplace_back below may move the cells and leave an
    // older reference dangling.
    std::string& cell = cells.back();
    if (inQuotes) {
      if (c != kQuote) {
        cell.push_back(c);
      } else if (i + 1 < text.size() && text[i + 1] == kQuote) {
        // With a comma as separator, "a,""b""",c gives the cells a,"b" and c: each doubled quote
        // adds one quote and the second is skipped.
        cell.push_back(kQuote);
        ++i;
      } else {
        inQuotes = false;
      }
    } else if (c == kQuote) {
      inQuotes = true;
    } else if (c == separator) {
      cells.emplace_back();
    } else {
      cell.push_back(c);
    }
  }
}

std::string_view TrimmedCell(std::string_view cell) {
  const size_t first = cell.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
}

void AppendCsvCell(std::string& out, std::string_view cell, char separator) {
  const char special[] = {separator, kQuote, '\r', '\n'};
  if (cell.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos) {
    out.append(cell);
    return;
  }
  out.push_back(kQuote);
  for (const char c : cell) {
    if (c == kQuote) out.push_back(kQuote);
    out.push_back(c);
  }
  out.push_back(kQuote);
}

std::string CsvLine(const std::vector<std::string>& cells, char separator) {
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out.push_back(separator);
    AppendCsvCell(out, cells[i], separator);
  }
  out.push_back('\n');
  return out;
}

}  // namespace hrg::cli
