// The summary's counts by text.
#include "tally.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace hrg::cli {
namespace {

std::map<std::string, long> Counts(const Tally& tally) {
  std::map<std::string, long> counts;
  tally.ForEach([&counts](std::string_view text, long count) {
    EXPECT_TRUE(counts.emplace(std::string(text), count).second) << "twice: " << text;
  });
  return counts;
}

using namespace std::string_literals;

TEST(Tally, CountsTextsOfEveryLengthApart) {
  // Texts that share their first bytes, around the 7 bytes held in a slot,
  // the empty text and a zero byte inside.
  const std::string texts[] = {"",
                               "A",
                               "AA",
                               "AA0",
                               "AA01A",
                               "AA01A\0"s,
                               "AA01AB",
                               "AA01ABC",
                               "AA01ABCD",
                               "AA01ABCDE",
                               "\0A"s,
                               "UZ01Z",
                               "a message longer than any slot holds"};
  Tally tally;
  std::map<std::string, long> expected;
  for (int round = 1; round <= 3; ++round) {
    for (const std::string& text : texts) {
      tally.Add(text, round);
      expected[text] += round;
    }
  }
  EXPECT_EQ(Counts(tally), expected);
  EXPECT_EQ(tally.size(), expected.size());
}

TEST(Tally, KeepsEveryCountAsItGrowsAndMerges) {
  // Far more distinct codes than the first table holds, as a national batch
  // has; each worker counts half of them, twice over, and the halves overlap.
  auto code = [](int i) {
    return std::string{static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26 % 26),
                       static_cast<char>('0' + i / 676 % 10),
                       static_cast<char>('0' + i / 6760 % 10), 'Z'};
  };
  Tally first;
  Tally second;
  for (int i = 0; i < 40000; ++i) {
    (i < 25000 ? first : second).Add(code(i), 2);
    if (i >= 15000) second.Add(code(i));
  }
  first.Merge(second);
  const std::map<std::string, long> counts = Counts(first);
  ASSERT_EQ(counts.size(), 40000u);
  EXPECT_EQ(counts.at(code(0)), 2);
  EXPECT_EQ(counts.at(code(20000)), 3);
  EXPECT_EQ(counts.at(code(39999)), 3);
  EXPECT_EQ(first.size(), 40000u);
}

}  // namespace
}  // namespace hrg::cli
