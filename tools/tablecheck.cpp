#include "tablecheck.h"

#include <algorithm>
#include <climits>

#include "refdata/blowfish.h"

namespace hrg::cli {
namespace {

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
constexpr char kLineFeed = '\n';
// The reader looks for the end of a header in its first block only.
constexpr size_t kHeaderBlock = 4096;
constexpr size_t kCipherBlock = 8;
constexpr const char* kDamaged = "the file is truncated or damaged";

// One record as the reader cuts it.
struct TextRecord {
  long line = 0;  // the line it starts on
  size_t fields = 1;
  size_t bytes = 0;  // as written, quotes included
  bool lastFieldEmpty = true;
  bool quoted = false;      // it holds a quote character
  bool terminated = false;  // an LF ended it, not the end of the text
  bool inQuotes = false;    // the text ended inside a quoted stretch of it
};

// Cuts the record that starts at `position`, moving `position` and `line`
// past it.
TextRecord CutRecord(std::string_view text, size_t& position, long& line) {
  TextRecord record;
  record.line = line;
  const size_t start = position;
  while (position < text.size()) {
    const char c = text[position++];
    if (c == kQuote) {
      record.inQuotes = !record.inQuotes;
      record.quoted = true;
      continue;
    }
    if (c == kLineFeed) ++line;
    if (record.inQuotes) {
      record.lastFieldEmpty = false;
    } else if (c == kSeparator) {
      ++record.fields;
      record.lastFieldEmpty = true;
    } else if (c == kLineFeed) {
      record.terminated = true;
      break;
    } else {
      record.lastFieldEmpty = false;
    }
  }
  record.bytes = position - start - (record.terminated ? 1 : 0);
  return record;
}

// What is left after the last LF by a writer that fills the final block.
bool IsPadding(const TextRecord& record) {
  return !record.terminated && record.fields == 1 && !record.quoted && record.bytes < kCipherBlock;
}

std::string FieldsText(size_t fields) {
  return std::to_string(fields) + (fields == 1 ? " field" : " fields");
}

// "the record after it is", "the 3 records after it are".
std::string RecordsAfterText(long records) {
  if (records == 1) return "the record after it is";
  return "the " + std::to_string(records) + " records after it are";
}

// Why a text whose last record is `last` is cut off; empty when it is not.
std::string TruncatedAt(const TextRecord& last, FieldCountRule fields) {
  if (last.terminated || IsPadding(last)) return {};
  if (last.inQuotes) {
    return "its text ends inside a quoted stretch, in the record that starts at line " +
           std::to_string(last.line) + ": " + kDamaged + " (or a quote there is not closed)";
  }
  // A last line without LF is still read when it is whole.
  if (fields.Accepts(last.fields) && !last.lastFieldEmpty) return {};
  return "its text ends in the middle of a record: line " + std::to_string(last.line) + " has " +
         FieldsText(last.fields) + " and no line end (records of this table have " + fields.Text() +
         "): " + kDamaged;
}

// A byte no table text holds: a control character other than tab, LF and
// CR. A block deciphered with the wrong key, or damaged, is noise and most
// likely holds one.
bool IsNoText(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F;
}

// The cipher blocks of `text` that hold no text, the padding after the last
// LF left out: how many there are, and where the first begins.
struct NoiseBlocks {
  size_t blocks = 0;  // blocks looked at
  size_t noisy = 0;
  size_t first = 0;  // offset of the first byte that is no text
};

NoiseBlocks FindNoise(std::string_view text) {
  size_t end = text.size();
  const size_t lastLineFeed = text.rfind(kLineFeed);
  if (lastLineFeed != std::string_view::npos && end - lastLineFeed - 1 < kCipherBlock) {
    end = lastLineFeed + 1;
  }
  NoiseBlocks noise;
  for (size_t block = 0; block < end; block += kCipherBlock) {
    ++noise.blocks;
    const std::string_view bytes = text.substr(block, std::min(kCipherBlock, end - block));
    const auto noisy = std::find_if(bytes.begin(), bytes.end(), IsNoText);
    if (noisy == bytes.end()) continue;
    if (noise.noisy++ == 0) noise.first = block + static_cast<size_t>(noisy - bytes.begin());
  }
  return noise;
}

long LineAt(std::string_view text, size_t offset) {
  return 1 + static_cast<long>(std::count(text.begin(), text.begin() + offset, kLineFeed));
}

}  // namespace

std::string FieldCountRule::Text() const {
  if (most == fewest) return std::to_string(fewest);
  return std::to_string(fewest) + " or more";
}

TableShape ShapeOfTableText(std::string_view plaintext, bool skipHeader, FieldCountRule fields) {
  TableShape shape;
  const NoiseBlocks noise = FindNoise(plaintext);
  // Deciphered with the wrong key, about two blocks in three hold a control
  // byte; damage spoils a few.
  if (noise.noisy > 0 && noise.noisy * 4 >= noise.blocks) {
    shape.notText = "it deciphers to no text (" + std::to_string(noise.noisy) + " of its " +
                    std::to_string(noise.blocks) +
                    " blocks hold control bytes): the table key is wrong, or it is no table file";
    return shape;
  }
  // Faults from a noisy block on may follow from it: only the block is named.
  long noisyLine = LONG_MAX;
  if (noise.noisy > 0) {
    noisyLine = LineAt(plaintext, noise.first);
    const size_t more = noise.noisy - 1;
    shape.damaged = "at byte " + std::to_string(noise.first) + " (line " +
                    std::to_string(noisyLine) + ") its text holds control bytes, the noise of a " +
                    "damaged block" +
                    (more == 0 ? std::string()
                               : " (" + std::to_string(more) + " more " +
                                     (more == 1 ? "block holds" : "blocks hold") + " such bytes)") +
                    ": " + kDamaged;
  }
  size_t position = 0;
  long line = 1;
  if (skipHeader) {
    const size_t block = std::min(plaintext.size(), kHeaderBlock);
    const size_t lineFeed = plaintext.substr(0, block).find(kLineFeed);
    position = lineFeed == std::string_view::npos ? block : lineFeed + 1;
    if (lineFeed != std::string_view::npos) ++line;
  }
  TextRecord stop;  // the first record of another field count
  bool stopped = false;
  long after = 0;  // the records after it
  TextRecord last;
  while (position < plaintext.size()) {
    last = CutRecord(plaintext, position, line);
    // The reader gives no record for a last line whose last field is empty.
    const bool given = last.terminated || !last.lastFieldEmpty;
    if (stopped) {
      ++after;
    } else if (!given || !fields.Accepts(last.fields)) {
      stop = last;
      stopped = true;
    } else {
      ++shape.recordsRead;
    }
  }
  if (noise.noisy == 0 && !last.terminated && last.bytes > 0) {
    shape.damaged = TruncatedAt(last, fields);
  }
  if (IsPadding(last) && after > 0) --after;  // padding is no record
  if (stopped && after > 0 && stop.line < noisyLine) {
    const std::string what = stop.bytes == 0
                                 ? " is blank"
                                 : " has " + FieldsText(stop.fields) +
                                       " (records of this table have " + fields.Text() + ")";
    shape.endsEarly = "its table ends at line " + std::to_string(stop.line) + ", which" + what +
                      ": " + RecordsAfterText(after) + " not loaded";
  }
  return shape;
}

TableShape ShapeOfTableFile(std::string_view bytes, std::string_view key, bool skipHeader,
                            FieldCountRule fields) {
  if (bytes.size() % kCipherBlock != 0) {
    TableShape shape;
    shape.damaged = "its size, " + std::to_string(bytes.size()) +
                    " bytes, is not a whole number of 8-byte blocks: " + kDamaged;
    return shape;
  }
  Blowfish cipher;
  if (!cipher.SetKey(key)) return {};
  std::string plaintext(bytes);
  cipher.DecipherBytes(plaintext.data(), plaintext.size());
  return ShapeOfTableText(plaintext, skipHeader, fields);
}

}  // namespace hrg::cli
