/*
 * Checks that a list of rule definitions behaves as one plain sequence. Lists of zero to four
 * numbered definitions are built, reduced to their item names for comparison, then copied into a
 * rule and moved on into a second rule.
 */
#include "refdata/rules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace hrg {
namespace {

RuleDefinition Named(const std::string& item) {
  RuleDefinition definition;
  definition.dataItem = item;
  return definition;
}

std::vector<std::string> ItemsOf(const RuleDefinitionList& list) {
  std::vector<std::string> items;
  for (const RuleDefinition& definition : list) items.push_back(definition.dataItem);
  return items;
}

// The first definition is held apart from the others: order, size, indexing
// and copies must not show it, for every count around that boundary.
TEST(RuleDefinitionListTest, KeepsFileOrderAcrossTheInPlaceFirstDefinition) {
  for (size_t count = 0; count <= 4; ++count) {
    RuleDefinitionList list;
    std::vector<std::string> expected;
    for (size_t i = 0; i < count; ++i) {
      expected.push_back("Item" + std::to_string(i));
      list.push_back(Named(expected.back()));
    }
    EXPECT_EQ(list.size(), count);
    EXPECT_EQ(list.empty(), count == 0);
    EXPECT_EQ(ItemsOf(list), expected);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(list.at(i).dataItem, expected[i]);
    // One past the end must throw at each size; with count 0 this is index 0, so an unused first
    // slot must not be handed out.
    EXPECT_THROW(list.at(count), std::out_of_range);

    Rule rule{list};
    // Emptying the source before the comparison shows that the rule holds definitions of its own.
    list = RuleDefinitionList();
    EXPECT_EQ(ItemsOf(rule.definitions), expected);
    Rule moved = std::move(rule);
    EXPECT_EQ(ItemsOf(moved.definitions), expected);
  }
  EXPECT_EQ(ItemsOf(RuleDefinitionList{Named("A"), Named("B")}),
            (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace hrg
