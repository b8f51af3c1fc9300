#include "sha256.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace hrg::cli {
namespace {

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

// The test vectors of FIPS 180-4's examples and NIST's validation suite.
const Vector kVectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "qrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"a million a", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, StandardVectorsWholeAndInEveryCutOfPieces) {
  for (const Vector& vector : kVectors) {
    EXPECT_EQ(Sha256Hex(vector.message), vector.digest) << vector.name;
    // Pieces that end inside, at and across the 64-byte blocks and the
    // 56-byte point where the length no longer fits.
    for (const size_t piece : {1, 3, 55, 56, 63, 64, 65, 127}) {
      if (vector.message.size() > 5000 && piece < 55) continue;
      Sha256 hash;
      for (size_t at = 0; at < vector.message.size(); at += piece) {
        hash.Update(std::string_view(vector.message).substr(at, piece));
      }
      EXPECT_EQ(HexDigest(hash.Finish()), vector.digest) << vector.name << " in pieces of " << piece;
    }
  }
}

TEST(Sha256Test, FileDigestEqualsTheDigestOfItsBytesAndIsEmptyForAMissingFile) {
  const std::string directory = hrg::testing::MakeTempDirectory("hrg-sha256-");
  ASSERT_FALSE(directory.empty());
  // Longer than the reader's chunk, so that the file is read in pieces.
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
  hrg::testing::WriteFile(directory + "table.enc", bytes);
  EXPECT_EQ(Sha256FileHex(directory + "table.enc"), Sha256Hex(bytes));
  EXPECT_EQ(Sha256FileHex(directory + "missing.enc"), "");
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace hrg::cli
