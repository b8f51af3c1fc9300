/*
 * Checks the cipher against known vectors and against its own byte-buffer interface. EncipherBlock
 * works on two 32-bit halves as numbers, so the helpers below decide how bytes map to those
 * numbers. The vectors use big-endian halves, while EncipherBytes reads and writes each half
 * little-endian. SetKey has to succeed before a block is processed, and the operations change
 * their arguments in place.
 */
#include "refdata/blowfish.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace hrg {
namespace {

// Decodes two digits at a time; a last unpaired digit is dropped, and std::stoi throws if a pair
// does not start with a hex digit.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// The cast to unsigned char matters: where char is signed, a byte such as FE would be
// sign-extended and its high bits would overwrite the bytes already shifted in.
uint32_t BigEndianWord(std::string_view bytes) {
  uint32_t word = 0;
  for (char c : bytes.substr(0, 4)) word = word << 8 | static_cast<unsigned char>(c);
  return word;
}

// Lowest byte first: 0x574F4C42 gives 42 4C 4F 57, which is "BLOW".
std::string LittleEndianBytes(uint32_t word) {
  return {static_cast<char>(word), static_cast<char>(word >> 8), static_cast<char>(word >> 16),
          static_cast<char>(word >> 24)};
}

// The key holds raw bytes in a std::string because decoded keys can contain NUL bytes, at which a
// C string would end. The two texts stay in hex until the loop decodes them.
struct Vector {
  const char* name;
  std::string key;
  const char* plainHex;
  const char* cipherHex;
};

// Published vectors, in the big-endian convention: the first four bytes of a
// block are the left half, most significant byte first.
TEST(BlowfishTest, PublishedVectorsInBigEndianConvention) {
  const Vector vectors[] = {
      {"zero key", FromHex("0000000000000000"), "0000000000000000", "4EF997456198DD78"},
      {"all-ones key", FromHex("FFFFFFFFFFFFFFFF"), "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"key 3000...", FromHex("3000000000000000"), "1000000000000001", "7D856F9A613063F2"},
      {"key 1111...", FromHex("1111111111111111"), "1111111111111111", "2466DD878B963C9D"},
      {"key 0123...", FromHex("0123456789ABCDEF"), "1111111111111111", "61F9C3802281B096"},
      {"key FEDC...", FromHex("FEDCBA9876543210"), "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"alphabet key", "abcdefghijklmnopqrstuvwxyz", "424C4F5746495348", "324ED0FEF413A203"},
      {"text key", "Who is John Galt?", "FEDCBA9876543210", "CC91732B8022F684"},
  };
  for (const Vector& vector : vectors) {
    SCOPED_TRACE(vector.name);
    Blowfish cipher;
    ASSERT_TRUE(cipher.SetKey(vector.key));
    const std::string plain = FromHex(vector.plainHex);
    const std::string expected = FromHex(vector.cipherHex);
    uint32_t left = BigEndianWord(plain);
    uint32_t right = BigEndianWord(plain.substr(4));
    cipher.EncipherBlock(left, right);
    EXPECT_EQ(left, BigEndianWord(expected));
    EXPECT_EQ(right, BigEndianWord(expected.substr(4)));
    // Starts from the enciphered halves left by the call above, so this is a round trip back to
    // the plain block.
    cipher.DecipherBlock(left, right);
    EXPECT_EQ(left, BigEndianWord(plain));
    EXPECT_EQ(right, BigEndianWord(plain.substr(4)));
  }
}

// The table files store each half least significant byte first: the zero-key
// vector's halves 4EF99745 and 6198DD78 appear byte-reversed.
TEST(BlowfishTest, BytesUseLittleEndianHalves) {
  Blowfish cipher;
  ASSERT_TRUE(cipher.SetKey(FromHex("0000000000000000")));
  std::string block(8, '\0');
  cipher.EncipherBytes(block.data(), block.size());
  EXPECT_EQ(block, FromHex("4597F94E78DD9861"));
  cipher.DecipherBytes(block.data(), block.size());
  EXPECT_EQ(block, std::string(8, '\0'));

  ASSERT_TRUE(cipher.SetKey("abcdefghijklmnopqrstuvwxyz"));
  std::string text = "BLOWFISHblowfish";
  cipher.EncipherBytes(text.data(), text.size());
  uint32_t left = 0x574F4C42;   // "BLOW" read least significant byte first
  uint32_t right = 0x48534946;  // "FISH"
  cipher.EncipherBlock(left, right);
  // Compares just the first of the two blocks with the word interface; the round trip below covers
  // the full 16 bytes.
  EXPECT_EQ(text.substr(0, 8), LittleEndianBytes(left) + LittleEndianBytes(right));
  cipher.DecipherBytes(text.data(), text.size());
  EXPECT_EQ(text, "BLOWFISHblowfish");
}

TEST(BlowfishTest, EmptyKeyIsRejected) {
  Blowfish cipher;
  EXPECT_FALSE(cipher.SetKey(""));
}

}  // namespace
}  // namespace hrg
