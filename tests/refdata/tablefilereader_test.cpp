#include "refdata/tablefilereader.h"

#include <gtest/gtest.h>

#include <filesystem>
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
  if (plaintext.size() % 8 != 0) ADD_FAILURE() << "not whole blocks: " << plaintext.size();
  Blowfish cipher;
  cipher.SetKey(key);
  cipher.EncipherBytes(plaintext.data(), plaintext.size());
  return plaintext;
}

// Every record up to the end of the data; checks that the end stays the end.
Records ReadAll(TableFileReader& reader) {
  Records records;
  for (int guard = 0; guard < 100000; ++guard) {
    const int count = reader.ReadRecord();
    if (count == 0) break;
    EXPECT_EQ(static_cast<size_t>(count), reader.fields().size());
    records.push_back(reader.fields());
  }
  EXPECT_EQ(reader.ReadRecord(), 0) << "a call after the end must return 0 again";
  return records;
}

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
  const Records records = ReadFixture(EncipherExact(Repeat("a,b\n", 1024)) + tail, false);
  ASSERT_EQ(records.size(), 1025u);
  EXPECT_EQ(records.back(), (std::vector<std::string>{plainTail}));
}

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
        halves[half] = halves[half] << 8 | static_cast<unsigned char>(wrong[offset + half * 4 + i]);
      }
    }
    cipher.EncipherBlock(halves[0], halves[1]);
    for (int half = 0; half < 2; ++half) {
      for (int i = 0; i < 4; ++i) {
        wrong[offset + half * 4 + i] = static_cast<char>(halves[half] >> (24 - 8 * i));
      }
    }
  }
  const Records records = ReadFixture(wrong, false);
  ASSERT_FALSE(records.empty());
  EXPECT_NE(records.front(), (std::vector<std::string>{"Name", "Code"}));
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
  ASSERT_TRUE(otherKey.Open(dir.path() + kTable, "another key", {}));
  EXPECT_NE(otherKey.ReadRecord(), 2);
}

// A directory opens like a file and then fails to read: a read error, not an
// empty table.
TEST(TableFileReaderTest, DirectoryPathIsAReadError) {
  testing::TableFixtureDir dir({});
  std::filesystem::create_directory(dir.path() + kTable);
  for (bool skipHeader : {false, true}) {
    SCOPED_TRACE(skipHeader ? "with header" : "without header");
    TableFileReader reader;
    TableFileOptions options;
    options.skipHeader = skipHeader;
    const bool opened = reader.Open(dir.path() + kTable, kDefaultTableKey, options);
#if defined(_WIN32)
    // Windows does not open a directory as a file at all.
    EXPECT_FALSE(opened);
#else
    // Elsewhere it opens, and the first read fails.
    ASSERT_TRUE(opened);
    EXPECT_EQ(reader.ReadRecord(), 0);
    EXPECT_TRUE(reader.failed());
#endif
  }
}

}  // namespace
}  // namespace hrg
