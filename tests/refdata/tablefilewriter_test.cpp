/*
 * Checks the enciphering of plain tables and its inverse, first on single texts and then on whole
 * directories. Single texts are deciphered both raw, to see the padding, and through the table
 * function, which strips it again. The directory test packs and unpacks a full set of tables, then
 * takes one away to see the failure reported.
 */
#include "refdata/tablefilewriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "refdata/blowfish.h"
#include "refdata/loaders.h"
#include "refdata/referencedata.h"
#include "support/files.h"
#include "support/tablefixture.h"

namespace hrg {
namespace {

// Leaves the padding in place, which DecipherTable would remove, so the tests can see the exact
// blocks written.
std::string RawDecipher(std::string bytes) {
  Blowfish cipher;
  cipher.SetKey(kDefaultTableKey);
  cipher.DecipherBytes(bytes.data(), bytes.size());
  return bytes;
}

using testing::ReadFile;

// The line feed has to come before the blanks: "a,b" grows to 4 bytes, then to 8, and the field
// "b" stays free of blanks. A text already 8 bytes long gets neither, even without a final line
// feed.
TEST(TableFileWriterTest, PadsAfterTheLastLineFeedWithBlanks) {
  struct Case {
    const char* name;
    const char* plaintext;
    const char* enciphered;  // the plaintext as the reader will see it
  } cases[] = {
      {"whole blocks as they stand", "a,b\nc,d\n", "a,b\nc,d\n"},
      {"padded after the LF", "a,b\n", "a,b\n    "},
      {"LF added before padding", "a,b", "a,b\n    "},
      {"whole blocks without LF as they stand", "xx,yyyy,", "xx,yyyy,"},
      {"empty", "", ""},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const std::string cipherText = EncipherTable(testCase.plaintext, kDefaultTableKey);
    EXPECT_EQ(RawDecipher(cipherText), testCase.enciphered);
  }
}

TEST(TableFileWriterTest, DecipherStripsPaddingOnly) {
  struct Case {
    const char* name;
    const char* plaintext;
    const char* deciphered;
  } cases[] = {
      {"padded", "a,b\n", "a,b\n"},
      {"whole blocks", "a,b\nc,d\n", "a,b\nc,d\n"},
      {"final fragment of whole blocks kept", "a,b\nc,dd", "a,b\nc,dd"},
      {"LF added by the writer stays", "x\n  y", "x\n  y\n"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // "x\n  y" has 5 bytes, gets a line feed and two blanks, and loses only those two blanks
    // again; the blanks inside its second line are content.
    EXPECT_EQ(DecipherTable(EncipherTable(testCase.plaintext, "key"), "key"), testCase.deciphered);
  }
}

TEST(TableFileWriterTest, RejectsEmptyKeyAndPartialBlocks) {
  EXPECT_THROW(EncipherTable("a,b\n", ""), std::invalid_argument);
  EXPECT_THROW(DecipherTable(std::string(8, 'x'), ""), std::invalid_argument);
  EXPECT_THROW(DecipherTable(std::string(9, 'x'), "key"), std::invalid_argument);
}

TEST(TableFileWriterTest, PackAndUnpackDirectoryRoundTrip) {
  testing::TableFixtureDir plain({});
  testing::TableFixtureDir work({});
  for (const std::string name : testing::kPlainTableNames) {
    plain.writeRaw(name, name + ",\"x\",y\n");
  }

  const std::string packed = work.path() + "packed";
  ASSERT_EQ(PackDirectory(plain.path(), packed, "key"), "");
  // Shows which packed table the plain file Lists.csv ends up in, as each file's text starts with
  // its own name.
  EXPECT_EQ(DecipherTable(ReadFile(packed + "/" + kCodeListsFile), "key"), "Lists.csv,\"x\",y\n");
  const std::string unpacked = work.path() + "unpacked";
  ASSERT_EQ(UnpackDirectory(packed, unpacked, "key"), "");
  for (const std::string name : testing::kPlainTableNames) {
    EXPECT_EQ(ReadFile(unpacked + "/" + name), name + ",\"x\",y\n") << name;
  }

  // Done last, since the round trip above needs the complete set. The error must name the absent
  // file, and the validation lists must not have been written either.
  plain.remove("Code.csv");
  const std::string partial = work.path() + "partial";
  const std::string error = PackDirectory(plain.path(), partial, "key");
  EXPECT_NE(error.find("Code.csv"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(partial + "/" + kValidationListsFile));
}

}  // namespace
}  // namespace hrg
