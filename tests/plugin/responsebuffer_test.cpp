#include "plugin/responsebuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace hrg {
namespace {

TEST(ResponseBufferTest, CountsEveryCharacterAndStoresWhatFits) {
  struct Case {
    const char* name;
    uint64_t capacity;
    uint64_t position;
    std::string stored;  // the whole buffer after Flush
  } cases[] = {
      {"room for the NUL", 5, 4, std::string("abc\0#", 5)},
      {"text fills the buffer", 3, 3, std::string("ab\0", 3)},
      {"text longer than the buffer", 2, 3, std::string("a\0", 2)},
      {"one place", 1, 3, std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    std::string buffer(c.capacity, '#');
    ResponseBuffer output(buffer.data(), c.capacity);
    for (char ch : std::string("abc")) output.Put(ch);
    output.Flush();
    EXPECT_EQ(output.position(), c.position) << c.name;
    EXPECT_EQ(buffer, c.stored) << c.name;
  }
}

TEST(ResponseBufferTest, WriteStoresWhatFitsAndCountsEverything) {
  const struct Case {
    const char* name;
    uint64_t capacity;
    std::string stored;  // the whole buffer after "ab" and "cde"
  } cases[] = {
      {"both fit", 6, "abcde#"},
      {"second cut", 4, "abcd"},
      {"second left out", 2, "ab"},
      {"first cut", 1, "a"},
  };
  for (const Case& c : cases) {
    std::string bytes(c.capacity, '#');
    ResponseBuffer buffer(bytes.data(), c.capacity);
    buffer.Write("ab", 2);
    buffer.Write("", 0);
    buffer.Write("cde", 3);
    EXPECT_EQ(buffer.position(), 5u) << c.name;
    EXPECT_EQ(bytes, c.stored) << c.name;
  }
}

// The result used to be the low 32 bits of the position, so a response of
// 4 GiB and a few characters looked like a short, complete one.
TEST(ResponseBufferTest, ResultSaturatesAtIntMax) {
  struct Case {
    uint64_t position;
    int result;
  } cases[] = {
      {0, 0},
      {3, 3},
      {INT_MAX, INT_MAX},
      {uint64_t{INT_MAX} + 1, INT_MAX},
      {(uint64_t{1} << 32) + 5, INT_MAX},
      {UINT64_MAX, INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ResultOfPosition(c.position), c.result) << c.position;
}

}  // namespace
}  // namespace hrg
