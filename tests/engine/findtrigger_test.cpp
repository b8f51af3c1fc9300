#include "engine/findtrigger.h"

#include <gtest/gtest.h>

#include "refdata/referencedata.h"
#include "support/refdatabuilder.h"

namespace hrg {
namespace {

// "Fails" tests SEX, which no test here sets, so together with "Holds" it gives a rule of either
// outcome without filling the record.
class FindTriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RefDataBuilder(data)
        .qualifiers({{"Y1", 0}}, {{"Z1", 0}})
        .codes("Yes", {{"1", 1}})
        .codes("DgvpOnly", {{"P1", 1}})
        .codes("Next", {{"N", 1}})
        .rule("Holds", RuleType::True)
        .rule("Fails", RuleType::DataItemInList, "SEX", 1, 1, 0, "Yes")
        .rule("ProcInList", RuleType::DataItemInList, "Procedure", 1, 99, 0, "DgvpOnly")
        .rule("NextIsN", RuleType::NextDataItemInList, "Procedure", 1, 1, 0, "Next");
    // The lists are derived from the reference data, so the builder has to finish first.
    ASSERT_TRUE(BuildQualifierLists(qualifiers, data));
  }

  const Rule* rule(const char* name) const { return FindTextPtr(data.rules, name); }

  ReferenceData data;
  QualifierLists qualifiers;
  DataRecord record;
};

TEST_F(FindTriggerTest, FirstGroupWithHoldingGateAndEntryWins) {
  // W and the whole third group would match as well, so the test also fails if the search carries
  // on past its first match.
  const TriggerGroupList groups = {
      {rule("Fails"), {{"X", "", rule("Holds")}}},
      {rule("Holds"),
       {{"Y", "", rule("Fails")}, {"Z", "", rule("Holds")}, {"W", "", rule("Holds")}}},
      {rule("Holds"), {{"V", "", rule("Holds")}}},
  };
  TriggerMatch match;
  ASSERT_TRUE(FindTrigger(qualifiers, record, groups, match, false));
  EXPECT_EQ(match.group, &groups[1]);
  EXPECT_EQ(match.entry, &groups[1].entries[1]);
}

TEST_F(FindTriggerTest, GroupWithoutHoldingEntryDoesNotEndTheSearch) {
  const TriggerGroupList groups = {
      {rule("Holds"), {{"X", "", rule("Fails")}}},
      {rule("Holds"), {{"Y", "", rule("Holds")}}},
  };
  TriggerMatch match;
  ASSERT_TRUE(FindTrigger(qualifiers, record, groups, match, false));
  EXPECT_EQ(match.group, &groups[1]);
  EXPECT_EQ(match.entry->hrg, "Y");
}

TEST_F(FindTriggerTest, NoMatchLeavesANullMatch) {
  struct Case {
    const char* name;
    TriggerGroupList groups;
  };
  // A null rule counts as one that does not hold, both as a gate and in an entry.
  const Case cases[] = {
      {"empty list", {}},
      {"no entry holds", {{rule("Holds"), {{"X", "", rule("Fails")}}}}},
      {"null gate", {{nullptr, {{"X", "", rule("Holds")}}}}},
      {"null entry rule", {{rule("Holds"), {{"X", "", nullptr}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerGroup stale;
    // The group starts out non-null, so finding null afterwards shows that a failed search clears
    // what an earlier one left behind.
    TriggerMatch match{&stale, nullptr};
    EXPECT_FALSE(FindTrigger(qualifiers, record, c.groups, match, false));
    EXPECT_EQ(match.group, nullptr);
    EXPECT_EQ(match.entry, nullptr);
  }
}

TEST_F(FindTriggerTest, GateItemsReachTheEntryRules) {
  const TriggerGroupList groups = {{rule("Holds"), {{"H", "", rule("NextIsN")}}}};
  record.arrayItem("Procedure") = {"A", "B", "C", "N"};
  record.item(kItemGateTriggerField) = "Procedure";
  record.item(kItemGateTriggerPos) = "2";
  TriggerMatch match;
  EXPECT_TRUE(FindTrigger(qualifiers, record, groups, match, false));
  record.item(kItemGateTriggerPos) = "1";
  EXPECT_FALSE(FindTrigger(qualifiers, record, groups, match, false));
}

TEST_F(FindTriggerTest, ExcludeDgvpReachesTheRules) {
  const TriggerGroupList groups = {{rule("Holds"), {{"H", "", rule("ProcInList")}}}};
  record.arrayItem("Procedure") = {"P1"};
  record.item(kItemDgvp) = "P1";
  TriggerMatch match;
  EXPECT_FALSE(FindTrigger(qualifiers, record, groups, match, true));
  EXPECT_TRUE(FindTrigger(qualifiers, record, groups, match, false));
}

}  // namespace
}  // namespace hrg
