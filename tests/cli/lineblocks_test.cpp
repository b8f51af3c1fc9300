// Reading JSON Lines input in blocks of whole lines, and finding the lines.
#include "lineblocks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace hrg::cli {
namespace {

// Reads each input through LineBlockReader with blocks from 1 to 1000 bytes and joins the blocks
// again. No byte may be lost or repeated, and consumed() must keep step with the joined text.
// Since a block must end with a whole line, the line of 300 bytes has to come out complete even
// when blockBytes is 1.
TEST(LineBlockReader, GivesEveryByteOnceInBlocksOfWholeLinesWithTheirNumbers) {
  const std::string inputs[] = {
      "",
      "a",
      "a\n",
      "a\nbb\nccc",
      "\n\n\n",
      "a\r\nbb\r\n",
      std::string(100, 'x') + "\ny\n" + std::string(37, 'z'),
      "one\n" + std::string(300, 'l') + "\nthree\nfour\n",
  };
  for (const std::string& input : inputs) {
    for (const size_t blockBytes : {1u, 2u, 3u, 7u, 64u, 1000u}) {
      SCOPED_TRACE(testing::Message() << "input \"" << input << "\", blocks of " << blockBytes);
      std::istringstream stream(input);
      LineBlockReader reader(stream, blockBytes);
      std::string joined, block;
      long firstLine = 0, expectedFirst = 1;
      while (reader.Next(block, firstLine)) {
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(firstLine, expectedFirst);
        joined += block;
        EXPECT_EQ(reader.consumed(), joined.size());
        // Only the input's last line may end a block without its '\n'.
        if (joined.size() < input.size()) {
          EXPECT_EQ(block.back(), '\n');
        }
        // Each '\n' in this block moves the number expected for the next block's first line on by
        // one.
        for (const char c : block) expectedFirst += c == '\n';
      }
      EXPECT_EQ(joined, input);
    }
  }
}

TEST(VisitLines, SkipsBlankLinesAndGivesEachLineAsACString) {
  std::string block = "a\n\n  \t\nb\r\n\r\nlast";
  std::vector<std::pair<std::string, long>> seen;
  // Numbering starts at 5 and skipped lines count: a is 5, the blank lines are 6 and 7, b is 8,
  // the lone \r is 9 and last is 10.
  VisitLines(block, 5, [&](std::string_view text, long number) {
    EXPECT_EQ(text.data()[text.size()], '\0');
    seen.emplace_back(std::string(text), number);
  });
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, long>>{{"a", 5}, {"b\r", 8}, {"last", 10}}));
}

}  // namespace
}  // namespace hrg::cli
