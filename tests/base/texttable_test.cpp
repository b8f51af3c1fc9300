#include "base/texttable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace hrg {
namespace {

// Random adds, erases and searches against std::map, with keys drawn from a
// pool so that probe runs collide, wrap and get holes punched in them. The
// small pool keeps the table small enough for its hash filter to answer
// searches, also after erases; the large one takes it past the filter's size
// and back.
class TextTableAgreementTest : public testing::TestWithParam<int> {};

TEST_P(TextTableAgreementTest, AgreesWithAnOrderedMapOverRandomAddsAndErases) {
  std::mt19937 random(7);
  std::vector<std::string> pool = {"", "A", "B00", "Z99", "a-long-key-beyond-sixteen-chars"};
  for (int i = 0; i < GetParam(); ++i) pool.push_back("K" + std::to_string(i * 7919 % 1000));
  TextTable<int> table;
  std::map<std::string, int> expected;
  for (int step = 0; step < 20000; ++step) {
    const std::string& key = pool[random() % pool.size()];
    switch (random() % 3) {
      case 0:
        EXPECT_EQ(table.try_emplace(key, step).second, expected.try_emplace(key, step).second);
        break;
      case 1:
        EXPECT_EQ(table.erase(key), expected.erase(key)) << key;
        break;
      default: {
        const auto* entry = table.findEntry(key);
        const auto found = expected.find(key);
        ASSERT_EQ(entry != nullptr, found != expected.end()) << key;
        if (entry) {
          EXPECT_EQ(entry->second, found->second) << key;
        }
      }
    }
    ASSERT_EQ(table.size(), expected.size());
  }
  std::map<std::string, int> visited(table.begin(), table.end());
  EXPECT_EQ(visited, expected);
  table.clear();
  for (const std::string& key : pool) EXPECT_FALSE(table.contains(key)) << key;
  EXPECT_TRUE(table.try_emplace(pool.back(), 1).second);
  EXPECT_TRUE(table.contains(pool.back()));
}

INSTANTIATE_TEST_SUITE_P(PoolSizes, TextTableAgreementTest, testing::Values(40, 240, 600));

TEST(TextTableTest, EntriesStayInPlaceWhileTheTableGrowsAndMoves) {
  TextTable<std::string> table;
  std::string& first = table["first"];
  first = "kept";
  for (int i = 0; i < 100000; ++i) table.try_emplace("code" + std::to_string(i), "value");
  EXPECT_EQ(&first, &table.findEntry("first")->second);

  TextTable<std::string> moved = std::move(table);
  EXPECT_EQ(&first, &moved.findEntry("first")->second);
  TextTable<std::string> other;
  other.swap(moved);
  EXPECT_EQ(&first, &other.findEntry("first")->second);
  EXPECT_EQ(first, "kept");
}

TEST(TextTableTest, CopyIsDeepAndIterationFollowsInsertionSkippingErased) {
  TextTable<int> table{{"C", 1}, {"A", 2}, {"B", 3}, {"D", 4}};
  table.erase("A");
  TextTable<int> copy = table;
  copy["C"] = 10;
  EXPECT_EQ(table.findEntry("C")->second, 1);

  std::vector<std::string> order;
  for (const auto& [key, value] : copy) order.push_back(key);
  EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "D"}));
  EXPECT_EQ(copy.count("A"), 0u);
}

TEST(TextTableTest, SetFindsByViewWithoutBuildingAString) {
  TextSetTable set;
  EXPECT_TRUE(set.insert("A01").second);
  EXPECT_FALSE(set.emplace("A01").second);
  const std::string text = "xA01x";
  EXPECT_TRUE(set.contains(std::string_view(text).substr(1, 3)));
  EXPECT_FALSE(set.contains("A0"));
  EXPECT_FALSE(TextSetTable().contains(""));
}

// Texts of up to 8 bytes are matched on the index alone: texts that differ
// only in length, in a zero byte or in one byte anywhere must stay apart.
TEST(TextTableTest, ShortAndLongTextsThatNearlyMatchStayApart) {
  using namespace std::string_literals;
  const std::vector<std::string> texts = {""s,
                                          "\0"s,
                                          "A"s,
                                          "A\0"s,
                                          "\0A"s,
                                          "AB"s,
                                          "ABC"s,
                                          "ABD"s,
                                          "ABCD"s,
                                          "ABCE"s,
                                          "XBCD"s,
                                          "ABCDEFG"s,
                                          "ABCDEFH"s,
                                          "ABCDEFGH"s,
                                          "ABCDEFGI"s,
                                          "ABCDEFGH\0"s,
                                          "ABCDEFGHI"s,
                                          "ABCDEFGHJ"s,
                                          "ZBCDEFGHI"s,
                                          "ABCDEFGHIJKLMNOPQ"s,
                                          "ABCDEFGHIJKLMNOPR"s};
  // A search hashes a short text from its word; the index was filled (and is
  // prefetched) by the text's hash itself, so the two must agree.
  for (const std::string& text : texts) {
    EXPECT_EQ(HashTextWithWord(text, TextProbe::WordOf(text)), HashText(text)) << text.size();
  }
  TextTable<size_t> table;
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(table.try_emplace(texts[i], i).second);
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto* entry = table.findEntry(texts[i]);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->second, i) << i;
  }
  for (const std::string& absent : {"B"s, "A\0\0"s, "ABCDEFGHK"s, "ABCDEFGH\0\0"s, "ABCF"s}) {
    EXPECT_FALSE(table.contains(absent)) << absent.size();
  }
}

}  // namespace
}  // namespace hrg

namespace hrg {
namespace {

// A search index taken from a complete table answers every search as the
// table does, whether the table is small enough for its filter or not, for
// short and long texts, for an entry and for membership alone; one not taken
// from a table answers nothing.
TEST(TextTableTest, SearchIndexAnswersAsTheTable) {
  for (int size : {0, 3, 120, 2000}) {
    TextTable<int> table;
    for (int i = 0; i < size; ++i) table.try_emplace("C" + std::to_string(i * 3), i);
    table.try_emplace("a-code-longer-than-eight", -1);
    const TextTable<int>::SearchIndex index = table.searchIndex();
    ASSERT_TRUE(index.bound());
    for (int i = 0; i < 3 * size + 3; ++i) {
      const std::string key = "C" + std::to_string(i);
      EXPECT_EQ(index.findEntry(key), table.findEntry(key)) << size << " " << key;
      EXPECT_EQ(index.contains(key), table.contains(key)) << size << " " << key;
    }
    for (const char* key : {"a-code-longer-than-eight", "a-code-longer-than-eighT", "", "C"}) {
      EXPECT_EQ(index.findEntry(key), table.findEntry(key)) << size << " " << key;
      EXPECT_EQ(index.contains(key), table.contains(key)) << size << " " << key;
    }
  }
  const TextTable<int>::SearchIndex unbound;
  EXPECT_FALSE(unbound.bound());
  EXPECT_EQ(unbound.findEntry("C0"), nullptr);
  EXPECT_FALSE(unbound.contains("C0"));
}

}  // namespace
}  // namespace hrg
