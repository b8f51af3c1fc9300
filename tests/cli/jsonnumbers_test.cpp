// Items of a request given as JSON numbers: the quick search, the count by
// item and the request with their texts.
#include "jsonnumbers.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace hrg::cli {
namespace {

// Covers the two stages that deal with numbers: MayHoldJsonNumbers, a quick search that may say
// yes too often, and FindJsonNumbers, which counts the numbers by item and writes the request with
// them as strings. A table of requests fixes the results of both, and random texts compare the
// quick search with MayHoldJsonNumbersSimply. Sorted copies a Tally into a map, so that counts
// compare equal in whatever order ForEach visits them.
std::map<std::string, long> Sorted(const Tally& tally) {
  std::map<std::string, long> sorted;
  tally.ForEach(
      [&sorted](std::string_view text, long count) { sorted[std::string(text)] = count; });
  return sorted;
}

TEST(JsonNumbers, AreCountedByItemAndGivenAsTheirText) {
  // Where mayHold is true and counts is empty, the search has given a false alarm, which is
  // allowed: in "a,5:6" the 5 after a comma looks like an array element. A number keeps its
  // spelling, so -3.50e2 becomes "-3.50e2" and not "-350", while blanks between tokens are
  // dropped.
  const struct {
    const char* name;
    const char* request;
    bool mayHold;
    std::map<std::string, long> counts;
    const char* coerced;
  } cases[] = {
      {"strings only",
       R"({"Group":"EM","Spell":{"Id":"a","Episodes":[{"Age":"40"}]}})",
       false,
       {},
       R"({"Group":"EM","Spell":{"Id":"a","Episodes":[{"Age":"40"}]}})"},
      {"an episode item",
       R"({"Group":"EM","Spell":{"Episodes":[{"Age":71,"SEX":"1"}]}})",
       true,
       {{"Age", 1}},
       R"({"Group":"EM","Spell":{"Episodes":[{"Age":"71","SEX":"1"}]}})"},
      {"blanks, a sign, a fraction and an exponent",
       R"({"Group":"EM", "Spell": {"Episodes": [{"EpiDur": -3.50e2}]}})",
       true,
       {{"EpiDur", 1}},
       R"({"Group":"EM","Spell":{"Episodes":[{"EpiDur":"-3.50e2"}]}})"},
      {"array elements, the first and a later one",
       R"({"Group":"EM","Spell":{"Episodes":[{"Invest":[14,"01",7],"Treat":["22",5]}]}})",
       true,
       {{"Invest", 2}, {"Treat", 1}},
       R"({"Group":"EM","Spell":{"Episodes":[{"Invest":["14","01","7"],"Treat":["22","5"]}]}})"},
      {"a spell item and one after an object",
       R"({"Spell":{"Episodes":[{"Id":"1"}],"Id":12},"Group":"EM"})",
       true,
       {{"Id", 1}},
       R"({"Spell":{"Episodes":[{"Id":"1"}],"Id":"12"},"Group":"EM"})"},
      {"the top level's MaxErrors may be a number",
       R"({"Group":"EM","MaxErrors":5,"Spell":{}})",
       false,
       {},
       R"({"Group":"EM","MaxErrors":5,"Spell":{}})"},
      {"numbers outside the spell stay numbers",
       R"({"Group":"EM","Other":{"x":5},"Spell":{"Id":"a"},"After":[1]})",
       true,
       {},
       R"({"Group":"EM","Other":{"x":5},"Spell":{"Id":"a"},"After":[1]})"},
      {"digits after a comma inside a string",
       R"({"Group":"EM","Spell":{"Id":"a,5:6"}})",
       true,
       {},
       R"({"Group":"EM","Spell":{"Id":"a,5:6"}})"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(MayHoldJsonNumbers(each.request), each.mayHold);
    EXPECT_EQ(MayHoldJsonNumbersSimply(each.request), each.mayHold);
    Tally counts;
    std::string coerced;
    ASSERT_TRUE(FindJsonNumbers(each.request, counts, &coerced));
    EXPECT_EQ(Sorted(counts), each.counts);
    EXPECT_EQ(coerced, each.coerced);
  }
  Tally counts;
  // The request breaks off after its Age has been read, so a number was already found when the
  // parse fails. Neither result may show it.
  std::string coerced = "untouched";
  EXPECT_FALSE(FindJsonNumbers(R"({"Spell":{"Age":5},)", counts, &coerced));
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(coerced, "untouched");
}

TEST(JsonNumbers, TheSearchFindsWhatTheSearchByteByByteFinds) {
  // Short texts of the bytes that matter, at every alignment to the search's
  // blocks of sixteen.
  const std::string pieces[] = {":", "[", ",", "5", "-", " ", "\t", "\"", "a", "\"MaxErrors\"",
                                "{"};
  // A fixed seed, and % in place of a library distribution, give the same texts on every run, so a
  // failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Up to 23 pieces, each of 1 byte but for the 11 of "MaxErrors" with its quotes, make texts of
    // 0 to 253 bytes, which fall short of a block or run over several.
    const size_t count = random() % 24;
    for (size_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    ASSERT_EQ(MayHoldJsonNumbers(text), MayHoldJsonNumbersSimply(text)) << text;
  }
}

}  // namespace
}  // namespace hrg::cli
