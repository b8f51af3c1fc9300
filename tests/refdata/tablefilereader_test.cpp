#include "refdata/tablefilereader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "refdata/blowfish.h"
#include "refdata/referencedata.h"
#include "support/tablefixture.h"

namespace hrg {
namespace {

using Records = std::vector<std::vector<std::string>>;

constexpr const char* kTable = "table.csv.enc";

// Enciphers `plaintext` exactly as given, without padding, so every byte the
// reader sees is under the test's control.
std::string EncipherExact(std::string plaintext, std::string_view key = kDefaultTableKey) {
  // A function returning a string cannot use the ASSERT macros, so this records the failure and
  // carries on.
  if (plaintext.size() % 8 != 0) ADD_FAILURE() << "not whole blocks: " << plaintext.size();
  Blowfish cipher;
  cipher.SetKey(key);
  cipher.EncipherBytes(plaintext.data(), plaintext.size());
  return plaintext;
}

// Every record up to the end of the data; checks that the end stays the end.
Records ReadAll(TableFileReader& reader) {
  Records records;
  // The bound ends the loop even if the reader never reports its end; the check after the loop
  // then fails instead of the test hanging.
  for (int guard = 0; guard < 100000; ++guard) {
    const int count = reader.ReadRecord();
    if (count == 0) break;
    EXPECT_EQ(static_cast<size_t>(count), reader.fields().size());
    records.push_back(reader.fields());
  }
  EXPECT_EQ(reader.ReadRecord(), 0) << "a call after the end must return 0 again";
  return records;
}

// Writes the cipher text raw, so the fixture adds no line feed or padding of its own. The records
// are copied out before the directory is removed on return. The end of the data and a read error
// both show as a count of 0, hence the separate check of failed().
Records ReadFixture(const std::string& cipherText, bool skipHeader) {
  testing::TableFixtureDir dir({});
  dir.writeRaw(kTable, cipherText);
  TableFileReader reader;
  TableFileOptions options;
  options.skipHeader = skipHeader;
  EXPECT_TRUE(reader.Open(dir.path() + kTable, kDefaultTableKey, options));
  Records records = ReadAll(reader);
  EXPECT_FALSE(reader.failed());
  return records;
}

std::string Repeat(std::string_view text, size_t times) {
  std::string result;
  for (size_t i = 0; i < times; ++i) result += text;
  return result;
}

// A record of `size` bytes (LF included) of the form "f,xxxx\n".
std::string Filler(size_t size) { return "f," + std::string(size - 3, 'x') + "\n"; }

struct GrammarCase {
  const char* name;
  std::string plaintext;
  bool skipHeader;
  Records expected;
};

TEST(TableFileReaderTest, CsvGrammarByteForByte) {
  // The long cases fill whole 8-byte blocks, so no padding fragment follows.
  const std::string header5003(5003, 'h');
  // The sizes of the long cases place the 4096-byte boundary exactly. The 5003-byte header loses
  // only its first 4096 bytes, so 907 of its letters arrive as a record. After a filler of 4093
  // bytes, the opening quote is byte 4095, the last of the first block, so the quote state must
  // carry over to "ab,". After a filler of 4088 bytes, the cut falls between "g" and "h" of the
  // second field.
  const GrammarCase cases[] = {
      {"two records", "a,b\nc,d\n", false, {{"a", "b"}, {"c", "d"}}},
      {"quoted comma and LF are content", "\"x,\ny\",zzzzzzzz\n", false, {{"x,\ny", "zzzzzzzz"}}},
      {"quote opens anywhere in a field", "ab\"c,d\"e,ffffff\n", false, {{"abc,de", "ffffff"}}},
      {"two quotes yield nothing", "a\"\"b,cc\n", false, {{"ab", "cc"}}},
      {"stray quote runs over LFs", "a,\"b\nc,d\ne\"f,gg\n", false, {{"a", "b\nc,d\nef", "gg"}}},
      {"stray quote runs to the end", "a,\"b\nc\n ", false, {{"a", "b\nc\n "}}},
      {"quote state not carried over", "\"a\"\nb,c\n", false, {{"a"}, {"b", "c"}}},
      {"blank line is one empty field",
       "a,b\n\nc,d\nee,fff\n",
       false,
       {{"a", "b"}, {""}, {"c", "d"}, {"ee", "fff"}}},
      {"CR is an ordinary byte", "a,b\r\nc\r,ddddddd\n", false, {{"a", "b\r"}, {"c\r", "ddddddd"}}},
      {"trailing separator before LF", "aa,bbb,\n", false, {{"aa", "bbb", ""}}},
      {"trailing separator at the end without LF", "xx,yyyy,", false, {}},
      {"final fragment without LF", "a,b\nc,dd", false, {{"a", "b"}, {"c", "dd"}}},
      {"padding after the last LF is a fragment", "a,b\n    ", false, {{"a", "b"}, {"    "}}},
      {"nothing is trimmed", " a , b \n", false, {{" a ", " b "}}},
      {"empty file", "", false, {}},
      {"header skipped", "h1,h2\na,bbbbbbb\n", true, {{"a", "bbbbbbb"}}},
      {"quotes have no effect in the header", "h\"1,h2\na,bbbbbb\n", true, {{"a", "bbbbbb"}}},
      {"header only", "h1,h2,h\n", true, {}},
      {"empty file with header", "", true, {}},
      {"header longer than a block",
       header5003 + "\na,b\n",
       true,
       {{std::string(5003 - 4096, 'h')}, {"a", "b"}}},
      {"record across the block boundary inside quotes",
       Filler(4093) + "q,\"ab,\ncd\"\n",
       false,
       {{"f", std::string(4090, 'x')}, {"q", "ab,\ncd"}}},
      {"record across the block boundary",
       Filler(4088) + "abcdef,ghijklmn\n",
       false,
       {{"f", std::string(4085, 'x')}, {"abcdef", "ghijklmn"}}},
  };
  for (const GrammarCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(ReadFixture(EncipherExact(testCase.plaintext), testCase.skipHeader),
              testCase.expected);
  }
}

TEST(TableFileReaderTest, PlaintextOfExactlyOneBlockDeliversEveryRecord) {
  // 1024 records of 4 bytes end exactly at byte 4096, so the end of the data coincides with the
  // end of a full block: the last record must not be lost, nor an empty one added.
  const std::string plaintext = Repeat("a,b\n", 1024);
  ASSERT_EQ(plaintext.size(), 4096u);
  const Records records = ReadFixture(EncipherExact(plaintext), false);
  ASSERT_EQ(records.size(), 1024u);
  EXPECT_EQ(records.back(), (std::vector<std::string>{"a", "b"}));
}

TEST(TableFileReaderTest, ShortFinalBlockIsDecipheredOverZeros) {
  // A file whose size is not whole blocks: the last 3 bytes are deciphered
  // as a block padded with zero bytes, not with the previous block's bytes.
  Blowfish cipher;
  cipher.SetKey(kDefaultTableKey);
  std::string tail;
  std::string plainTail;
  // Looks for three cipher bytes whose plaintext can be predicted as a single field. The candidate
  // is deciphered with five zero bytes behind it; a comma, quote or line feed among the first
  // three results would split or change the field, so such candidates are passed over.
  for (int first = 0; first < 256; ++first) {
    std::string block = {static_cast<char>(first), 'Q', 'R', 0, 0, 0, 0, 0};
    cipher.DecipherBytes(block.data(), block.size());
    const std::string shown = block.substr(0, 3);
    if (shown.find_first_of(",\"\n") == std::string::npos && shown.back() != '\0') {
      tail = {static_cast<char>(first), 'Q', 'R'};
      plainTail = shown;
      break;
    }
  }
  ASSERT_FALSE(tail.empty());
  // The full records take up 4096 bytes and the tail makes 4099. The last record must be just the
  // three deciphered characters: the five bytes that only filled up the cipher block are not
  // delivered.
  const Records records = ReadFixture(EncipherExact(Repeat("a,b\n", 1024)) + tail, false);
  ASSERT_EQ(records.size(), 1025u);
  EXPECT_EQ(records.back(), (std::vector<std::string>{plainTail}));
}

// Pins the byte order of the cipher halves: text enciphered with the opposite order must not read
// back as its first record.
TEST(TableFileReaderTest, BigEndianHalvesGiveGarbage) {
  const std::string plaintext = "Name,Code\nName,Other\n   ";
  // Enciphered with each half read most significant byte first.
  Blowfish cipher;
  cipher.SetKey(kDefaultTableKey);
  std::string wrong = plaintext;
  for (size_t offset = 0; offset < wrong.size(); offset += 8) {
    uint32_t halves[2] = {};
    for (int half = 0; half < 2; ++half) {
      for (int i = 0; i < 4; ++i) {
        // Shifts in one byte at a time, so "Name" becomes 0x4E616D65. The cast to unsigned char
        // keeps a byte of 0x80 or more from spreading its sign over the higher bits.
        halves[half] = halves[half] << 8 | static_cast<unsigned char>(wrong[offset + half * 4 + i]);
      }
    }
    cipher.EncipherBlock(halves[0], halves[1]);
    for (int half = 0; half < 2; ++half) {
      for (int i = 0; i < 4; ++i) {
        // Shifts of 24, 16, 8 and 0 write the half back in the same order in which it was read,
        // over the block just consumed.
        wrong[offset + half * 4 + i] = static_cast<char>(halves[half] >> (24 - 8 * i));
      }
    }
  }
  const Records records = ReadFixture(wrong, false);
  // Must stop the test here, because front() on an empty list is undefined.
  ASSERT_FALSE(records.empty());
  EXPECT_NE(records.front(), (std::vector<std::string>{"Name", "Code"}));
  // The same text through the usual helper reads correctly, so the byte order alone accounts for
  // the difference above.
  EXPECT_EQ(ReadFixture(EncipherExact(plaintext), false).front(),
            (std::vector<std::string>{"Name", "Code"}));
}

TEST(TableFileReaderTest, OpenFailures) {
  testing::TableFixtureDir dir({});
  dir.writeRaw(kTable, EncipherExact("a,b\nc,d\n"));
  TableFileReader missing;
  EXPECT_FALSE(missing.Open(dir.path() + "absent.csv.enc", kDefaultTableKey, {}));
  TableFileReader emptyKey;
  EXPECT_FALSE(emptyKey.Open(dir.path() + kTable, "", {}));
  TableFileReader otherKey;
  // Open does not notice a wrong key: it succeeds, and only the records show it. The first one
  // must not have the two fields of "a,b".
  ASSERT_TRUE(otherKey.Open(dir.path() + kTable, "another key", {}));
  EXPECT_NE(otherKey.ReadRecord(), 2);
}

// A FIFO in place of a table made the preparation wait for ever, and a link
// to /dev/zero made one field grow until memory ran out. Anything but a
// regular file is refused before it is opened, with a problem naming it.
TEST(TableFileReaderTest, OnlyARegularFileOpens) {
  namespace fs = std::filesystem;
  testing::TableFixtureDir dir({});
  dir.writeRaw("real.csv.enc", EncipherExact("a,b\nc,d\n"));
  const std::string path = dir.path() + kTable;
  const struct {
    const char* name;
    std::function<void()> make;
    const char* problem;  // empty: it opens
  } cases[] = {
      {"directory", [&] { fs::create_directory(path); },
       "table.csv.enc is a directory, not a regular file"},
#if !defined(_WIN32)  // FIFOs, devices and links are POSIX's
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "table.csv.enc is a FIFO, not a regular file"},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); },
       "table.csv.enc is a character device, not a regular file"},
      {"broken link", [&] { fs::create_symlink(dir.path() + "absent", path); },
       "table.csv.enc is missing"},
      {"link to a regular file", [&] { fs::create_symlink(dir.path() + "real.csv.enc", path); },
       ""},
#endif
      {"nothing", [] {}, "table.csv.enc is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path);
    c.make();
    for (bool skipHeader : {false, true}) {
      TableFileReader reader;
      TableFileOptions options;
      options.skipHeader = skipHeader;
      const bool opens = *c.problem == '\0';
      EXPECT_EQ(reader.Open(path, kDefaultTableKey, options), opens);
      EXPECT_EQ(reader.problem(), c.problem);
      EXPECT_EQ(reader.ReadRecord(), opens ? 2 : 0);
    }
  }
}

// A damaged file could make one record grow until memory ran out. A record
// at the limits is read; one byte or one field more stops the reading with a
// problem naming the file and the record's first line (LFs inside quotes
// count), whether the record ends in an LF or in the end of the data.
TEST(TableFileReaderTest, RecordBeyondTheLimitsStopsTheReading) {
  const std::string before = "a,b\n\"c\nd\",e\n";  // lines 1 to 3
  const size_t maxBytes = TableFileReader::kMaxRecordBytes;
  const size_t maxFields = TableFileReader::kMaxRecordFields;
  const std::string tooLong =
      "table.csv.enc is damaged: the record at line 4 is longer than 16 MiB";
  const struct {
    const char* name;
    std::string record;
    std::string problem;  // empty: the record is read
  } cases[] = {
      {"longest record", "f," + std::string(maxBytes - 2, 'x') + "\n", ""},
      {"one byte longer", "f," + std::string(maxBytes - 1, 'x') + "\n", tooLong},
      {"longer, at the end of the data", "f," + std::string(maxBytes + 1, 'x'), tooLong},
      {"most fields", std::string(maxFields - 1, ',') + "\n", ""},
      {"one field more", std::string(maxFields, ',') + "\n",
       "table.csv.enc is damaged: the record at line 4 has more than 65536 fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TableFixtureDir dir({});
    dir.writeTable(kTable, before + c.record);
    TableFileReader reader;
    ASSERT_TRUE(reader.Open(dir.path() + kTable, kDefaultTableKey, {}));
    EXPECT_EQ(reader.ReadRecord(), 2);
    EXPECT_EQ(reader.ReadRecord(), 2);
    const int fields = reader.ReadRecord();
    EXPECT_EQ(reader.problem(), c.problem);
    EXPECT_EQ(reader.failed(), !c.problem.empty());
    if (c.problem.empty()) {
      EXPECT_GT(fields, 0);
    } else {
      EXPECT_EQ(fields, 0);
      EXPECT_EQ(reader.ReadRecord(), 0) << "the end stays the end";
    }
  }
}

}  // namespace
}  // namespace hrg
