#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hrg::cli {

// How many fields each record of a table has: from `fewest` to `most`. The
// first record of another count ends the table when the plug-in loads it.
struct FieldCountRule {
  size_t fewest = 1;
  size_t most = 1;
  bool Accepts(size_t fields) const { return fields >= fewest && fields <= most; }
  // "3", or "8 or more".
  std::string Text() const;
};

// What `hrg check` finds wrong with the shape of one table file, each as a
// sentence about the file (empty when there is nothing to say). The plug-in
// loads such a file without complaint, and its table silently lacks records.
struct TableShape {
  // A quarter of its blocks or more decipher to control bytes: the key is
  // wrong, or the file is no table. Nothing else is said of such a file.
  std::string notText;
  // The file is cut off or damaged: its size is not a whole number of
  // 8-byte blocks, a block deciphers to control bytes, or its text ends
  // inside a quoted stretch or in the middle of a record. Only the first of
  // these is named: the others may follow from it.
  std::string damaged;
  // A record of another field count stops the table before the end of the
  // text (a blank line, say): the records after it are not loaded. Not said
  // of a record at or after a damaged block.
  std::string endsEarly;
  // The records the table takes: those before the first of another count.
  long recordsRead = 0;
};

// The shape of the deciphered text of a table: cut into records as the
// plug-in's reader cuts it (quotes open and close stretches anywhere,
// `skipHeader` skips up to the first LF of the first 4096 bytes). The bytes
// after the last LF are padding when they are fewer than a cipher block and
// hold no separator or quote, as a writer of the files leaves them.
TableShape ShapeOfTableText(std::string_view plaintext, bool skipHeader, FieldCountRule fields);

// The same for the enciphered file `bytes`: a size that is not a whole
// number of 8-byte blocks is the one fault then (its last block deciphers to
// noise, so its text is not read for more).
TableShape ShapeOfTableFile(std::string_view bytes, std::string_view key, bool skipHeader,
                            FieldCountRule fields);

}  // namespace hrg::cli
