#include "base/inlinefirstlist.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace hrg {
namespace {

using Texts = std::vector<std::string>;

Texts Contents(const InlineFirstList<std::string>& list) { return Texts(list.begin(), list.end()); }

// The first element is held apart from the others: order, size, indexing,
// front/back and copies must not show it, for every count around that
// boundary.
TEST(InlineFirstListTest, KeepsOrderAcrossTheInPlaceFirstElement) {
  for (size_t count = 0; count <= 4; ++count) {
    InlineFirstList<std::string> list;
    Texts expected;
    for (size_t i = 0; i < count; ++i) {
      expected.push_back("text-long-enough-for-the-heap-" + std::to_string(i));
      list.push_back(expected.back());
    }
    EXPECT_EQ(list.size(), count);
    EXPECT_EQ(list.empty(), count == 0);
    EXPECT_EQ(Contents(list), expected);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(list.at(i), expected[i]);
    EXPECT_THROW(list.at(count), std::out_of_range);
    if (count > 0) {
      EXPECT_EQ(list.front(), expected.front());
      EXPECT_EQ(list.back(), expected.back());
    }

    InlineFirstList<std::string> copy = list;
    list = InlineFirstList<std::string>();
    EXPECT_EQ(Contents(copy), expected);
    InlineFirstList<std::string> moved = std::move(copy);
    EXPECT_EQ(Contents(moved), expected);
    // What is left behind by a move is empty, whatever the count was.
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(Contents(copy), Texts());
    InlineFirstList<std::string> assigned;
    assigned = std::move(moved);
    EXPECT_EQ(Contents(assigned), expected);
    EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
  }
  EXPECT_EQ(Contents(InlineFirstList<std::string>{"A", "B"}), (Texts{"A", "B"}));
}

}  // namespace
}  // namespace hrg
