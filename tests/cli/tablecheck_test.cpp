// What `hrg check` finds in the shape of a table file: a cut-off or damaged
// file, and a record that ends its table early.
#include "tablecheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "clirun.h"
#include "refdata/blowfish.h"
#include "refdata/tablefilereader.h"

namespace hrg::cli {
namespace {

constexpr FieldCountRule kThreeFields{3, 3};
// The upper end of 1000 is what makes the messages say "8 or more" where {3, 3} gives a plain "3".
constexpr FieldCountRule kEightOrMore{8, 1000};
// The random texts are enciphered with the same key that the reader opens them with; with two
// different keys the reader would see noise.
constexpr std::string_view kKey = "check-key";

// Records enough that a block or two of noise is damage, not a wrong key.
const std::string kGoodLines =
    "A,x,1\nA,x,1\nA,x,1\nA,x,1\nA,x,1\nA,x,1\nA,x,1\nA,x,1\nA,x,1\nA,x,1\n";

TEST(TableShape, NamesACutOffTextAndARecordThatEndsTheTableEarly) {
  using namespace std::string_literals;  // texts that hold a zero byte
  // Byte positions in the messages count from 0, lines from 1. In "a block of noise" two lines of
  // 6 bytes and "A," come first, so the noise starts at byte 14. It runs to byte 16, across the
  // boundary of the 8-byte blocks at 16, hence "1 more block".
  const struct {
    const char* name;
    std::string text;
    // Also picks the field rule: kEightOrMore with a header, kThreeFields without.
    bool header;
    const char* damaged;  // a part of the message, "" for none
    const char* endsEarly;
  } cases[] = {
      {"whole", "A,x,1\nA,y,2\n", false, "", ""},
      {"padding after the last line", "A,x,1\n   ", false, "", ""},
      {"a last line without line end", "A,x,1\nA,y,2", false, "", ""},
      {"a blank last line", "A,x,1\n\n", false, "", ""},
      {"cut inside a quoted stretch", "A,x,1\nA,\"y,2\nB,z,3\n", false,
       "its text ends inside a quoted stretch, in the record that starts at line 2: the file is "
       "truncated or damaged",
       ""},
      {"cut in the middle of a record", "A,x,1\nA,y", false,
       "its text ends in the middle of a record: line 2 has 2 fields and no line end (records of "
       "this table have 3)",
       ""},
      {"cut after a separator, which loses the last line", "A,x,1\nA,y,", false,
       "line 2 has 3 fields and no line end", ""},
      {"a fragment longer than padding", "A,x,1\nabcdefghij", false,
       "line 2 has 1 field and no line end", ""},
      {"a blank line", "A,x,1\n\nA,y,2\nA,z,3\n", false, "",
       "its table ends at line 2, which is blank: the 2 records after it are not loaded"},
      {"a record of another count, then padding", "A,x,1\nA,y\nA,z,3\n  ", false, "",
       "its table ends at line 2, which has 2 fields (records of this table have 3): the record "
       "after it is not loaded"},
      {"a quoted line break counts as a line", "A,\"x\ny\",1\nA\nA,z,3\n", false, "",
       "its table ends at line 3"},
      {"both: an early end and a cut", "A,x,1\n\nA,y", false, "line 3 has 2 fields",
       "the record after it is not loaded"},
      {"a block of noise", "A,x,1\nA,y,2\nA,\x01\x02\x03,3\nA,z,3\n" + kGoodLines, false,
       "at byte 14 (line 3) its text holds control bytes, the noise of a damaged block (1 more "
       "block holds such bytes): the file is truncated or damaged",
       ""},
      {"noise names no early end or cut after it", "A,x,1\nA,\x1f\nA,z,3\n" + kGoodLines + "\nA,\"",
       false, "at byte 8 (line 2) its text holds control bytes", ""},
      {"an early end before the noise is named", "A,x,1\n\nA,z,3\nA,y,2\nA,\x1f,3\n" + kGoodLines,
       false, "at byte 21 (line 5)", "its table ends at line 2"},
      {"padding of zero bytes is no noise", "A,x,1\nA,y,2\n\0\0\0"s, false, "", ""},
      {"a header of another count is skipped", "Setting,Kind\nEM,K,1,R,H,,G,\n", true, "", ""},
      {"lines are counted from the header",
       "S,K,V,R,H,,G,E\nEM,K,1,R,H,,G,\nEM,K\nEM,K,1,R,H,,G,\n", true, "",
       "its table ends at line 3, which has 2 fields (records of this table have 8 or more)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const TableShape shape =
        ShapeOfTableText(each.text, each.header, each.header ? kEightOrMore : kThreeFields);
    // An empty expectation demands an empty message, so a case also fails on a fault reported
    // where there is none. Searching for "" would match any message.
    if (*each.damaged == '\0') {
      EXPECT_EQ(shape.damaged, "");
    } else {
      EXPECT_NE(shape.damaged.find(each.damaged), std::string::npos) << shape.damaged;
    }
    if (*each.endsEarly == '\0') {
      EXPECT_EQ(shape.endsEarly, "");
    } else {
      EXPECT_NE(shape.endsEarly.find(each.endsEarly), std::string::npos) << shape.endsEarly;
    }
  }
}

TEST(TableShape, ATextOfNoiseIsNamedAsSuch) {
  std::string noise(64, '\0');
  // 37 is odd, so the 64 bytes all differ and spread over the whole range of values, control bytes
  // included.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 37 % 256);
  const TableShape shape = ShapeOfTableText(noise, false, kThreeFields);
  EXPECT_NE(shape.notText.find("it deciphers to no text"), std::string::npos) << shape.notText;
  EXPECT_NE(shape.notText.find("the table key is wrong"), std::string::npos) << shape.notText;
  // Noise also holds chance commas, quotes and line ends, so a cut or an early end read from it
  // would mean nothing.
  EXPECT_EQ(shape.damaged, "");
  EXPECT_EQ(shape.endsEarly, "");
}

TEST(TableShape, AFileOfPartBlocksIsTheOneFaultNamed) {
  const TableShape shape = ShapeOfTableFile("0123456789", kKey, false, kThreeFields);
  EXPECT_EQ(shape.damaged,
            "its size, 10 bytes, is not a whole number of 8-byte blocks: the file is truncated or "
            "damaged");
  EXPECT_EQ(shape.endsEarly, "");
}

// The records the table takes, as the plug-in's reader gives them.
long RecordsTheReaderGives(const std::string& path, bool header, FieldCountRule fields) {
  // Counts up to the first record that the field rule refuses, or to the end of the file, and
  // leaves that record out. If the file cannot be opened the result is -1, which no count of
  // records equals.
  TableFileReader reader;
  TableFileOptions options;
  options.skipHeader = header;
  if (!reader.Open(path, kKey, options)) return -1;
  long records = 0;
  for (int count = reader.ReadRecord(); count > 0 && fields.Accepts(static_cast<size_t>(count));
       count = reader.ReadRecord()) {
    ++records;
  }
  return records;
}

// Texts of commas, quotes, line ends and letters, some longer than the
// reader's 4096-byte block, cut into records by the check as by the reader.
TEST(TableShape, CutsRecordsAsThePluginsReaderDoes) {
  // A fixed seed, so that a failing round comes back with the same text on the next run.
  std::mt19937 random(20230);
  const char alphabet[] = {'a', 'b', ',', ',', '"', '\n', '\n'};
  testing::TempDir dir;
  const std::string path = dir.path() + "table.enc";
  Blowfish cipher;
  ASSERT_TRUE(cipher.SetKey(kKey));
  for (int round = 0; round < 300; ++round) {
    // Every tenth round has 500 to 699 blocks, which is 4000 to 5592 bytes and mostly beyond the
    // reader's block. The others have 8 to 96 bytes, where short and odd endings are frequent.
    const size_t blocks = round % 10 == 0 ? 500 + random() % 200 : 1 + random() % 12;
    // Whole blocks of 8 bytes, since the text is enciphered in place without padding.
    std::string text(blocks * 8, 'a');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    const bool header = round % 3 == 0;
    // Now and then a header longer than the reader's block, which it skips
    // only up to the block's end.
    if (header && round % 5 == 0) {
      // Without line ends in its first 4200 bytes the header runs past byte 4096. Shorter texts
      // lose all their line ends and become a header only.
      std::replace(text.begin(), text.begin() + std::min<size_t>(text.size(), 4200), '\n', 'a');
    }
    const size_t fewest = 1 + random() % 3;
    // The upper end is 1000 in about a quarter of the rounds, otherwise the lower end or one more:
    // a lower end of 2 gives {2, 1000}, {2, 2} or {2, 3}.
    const FieldCountRule fields{fewest, random() % 4 == 0 ? 1000 : fewest + random() % 2};
    const TableShape shape = ShapeOfTableText(text, header, fields);
    // A copy, because EncipherBytes overwrites its input and the plain text is printed if the
    // counts differ.
    std::string enciphered = text;
    cipher.EncipherBytes(enciphered.data(), enciphered.size());
    testing::WriteFile(path, enciphered);
    // The check counts from the plain text and the reader from the enciphered file, so a
    // difference means that they cut the records, skip the header or end the table differently.
    ASSERT_EQ(shape.recordsRead, RecordsTheReaderGives(path, header, fields))
        << "round " << round << ", fields " << fields.Text() << ":\n"
        << text;
  }
}

}  // namespace
}  // namespace hrg::cli
