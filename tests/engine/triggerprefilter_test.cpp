#include "engine/triggerprefilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/findtrigger.h"
#include "refdata/referencedata.h"
#include "support/recordhelpers.h"
#include "support/refdatabuilder.h"

namespace hrg {
namespace {

class TriggerPrefilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RefDataBuilder(data)
        .qualifiers({{"Y1", 0}}, {{"Z1", 0}})
        .codes("Sex", {{"1", 1}})
        .codes("Procs", {{"P1", 1}, {"P2", 1}})
        .codes("Diags", {{"D1", 1}})
        .codes("Weights", {{"P1", 2}, {"P3", -5}})
        .codes("Nest", {{"P2", 1}, {"Y1", 2}})
        .codes("Next", {{"Z1", 1}})
        .codes("Longs", {{"ABCDEFGHI", 1}, {"S1", 1}})
        .rule("Sex", RuleType::DataItemInList, "SEX", 1, 1, 0, "Sex")
        .rule("Proc", RuleType::DataItemInList, "Procedure", 1, 24, 0, "Procs")
        .rule("SecondProc", RuleType::DataItemInList, "Procedure", 2, 2, 0, "Procs")
        .rule("ProcOrOld", RuleType::AllDataItemInList, "Procedure", 1, 24, 0, "Procs")
        .rule("Diag", RuleType::DataItemInList, "Diagnosis", 1, 20, 0, "Diags")
        .rule("Sum", RuleType::SumListValues, "Procedure", 1, 24, 2, "Weights")
        .rule("NoSum", RuleType::SumListValues, "Procedure", 1, 24, 0, "Weights")
        .rule("Chain", RuleType::NestedDataItemInList, "Procedure", 1, 24, 2, "Nest")
        .rule("NextZ1", RuleType::NextDataItemInList, "Procedure", 1, 1, 0, "Next")
        .rule("SexAndDiag", RuleType::DataItemInList, "SEX", 1, 1, 0, "Sex")
        .rule("SexAndDiag", RuleType::DataItemInList, "Diagnosis", 1, 20, 0, "Diags")
        .rule("Dgvp", RuleType::DGVPInList, "Procedure", 1, 24, 0, "Procs")
        .rule("Long", RuleType::DataItemInList, "Procedure", 1, 24, 0, "Longs")
        .trueRule("True");
    ASSERT_TRUE(BuildQualifierLists(qualifiers, data));
  }

  const Rule* rule(const char* name) const { return FindTextPtr(data.rules, name); }

  // Gates and entries of every kind of need, each group ending before the
  // last group, whose always-true gate and entry catch what is left.
  TriggerGroupList LongList() const {
    return {
        {rule("Sex"), {{"A1", "", rule("Proc")}, {"A2", "", rule("Diag")}}},
        {rule("Diag"), {{"B1", "", rule("SecondProc")}, {"B2", "", rule("True")}}},
        {nullptr, {{"C1", "", rule("True")}}},
        {rule("True"), {{"D1", "", rule("Dgvp")}, {"D2", "", nullptr}, {"D3", "", rule("Sum")}}},
        {rule("ProcOrOld"),
         {{"E1", "", rule("Chain")}, {"E2", "", rule("SexAndDiag")}, {"E3", "", rule("True")}}},
        {rule("NoSum"), {{"F1", "", rule("NextZ1")}}},
        {rule("Long"), {{"H1", "", rule("True")}}},
        {rule("True"), {{"G1", "", rule("Sex")}, {"G2", "", rule("True")}}},
    };
  }

  ReferenceData data;
  QualifierLists qualifiers;
};

// The prefiltered search finds what the full search finds, record by record.
TEST_F(TriggerPrefilterTest, FindsWhatTheFullSearchFinds) {
  struct Case {
    const char* name;
    testing::ItemMap items;
    testing::ArrayItemMap arrays;
  };
  const std::vector<Case> cases = {
      {"empty record", {}, {}},
      {"listed sex and procedure", {{"SEX", "1"}}, {{"Procedure", {"X", "P2"}}}},
      {"listed sex only", {{"SEX", "1"}}, {{"Procedure", {"X"}}, {"Diagnosis", {"Q"}}}},
      {"listed diagnosis, code second", {}, {{"Diagnosis", {"D1"}}, {"Procedure", {"X", "P1"}}}},
      {"sum reached", {}, {{"Procedure", {"P1"}}}},
      {"sum cancelled", {}, {{"Procedure", {"P1", "P3"}}}},
      {"code only before blanking",
       {{"SEX", "1"}},
       {{"Procedure", {""}}, {"ProcedureOld", {"P2"}}}},
      {"chain", {}, {{"Procedure", {"P2", "Y1"}}}},
      // Codes one rule lists; a long one shares its first 8 bytes and length
      // with a code that is not listed.
      {"code of one rule", {}, {{"Procedure", {"X", "S1"}}}},
      {"long code", {}, {{"Procedure", {"ABCDEFGHI"}}}},
      {"long code, last byte off", {}, {{"Procedure", {"ABCDEFGHJ"}}}},
      {"next of the gate",
       {{"GateTriggerField", "Procedure"}, {"GateTriggerPos", "0"}},
       {{"Procedure", {"X", "Z1"}}}},
      {"gate position elsewhere",
       {{"GateTriggerField", "Procedure"}, {"GateTriggerPos", "1"}, {"SEX", "1"}},
       {{"Procedure", {"X", "Z1"}}}},
  };
  const TriggerGroupList groups = LongList();
  TriggerPrefilter prefilter;
  prefilter.Build(groups, 0);
  ASSERT_TRUE(prefilter.builtFor(groups));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool excludeDgvp : {false, true}) {
      DataRecord record;
      testing::SetItems(record, c.items, c.arrays);
      TriggerMatch full;
      TriggerMatch filtered{&groups[0], &groups[0].entries[0]};
      const bool fullFound = FindTrigger(qualifiers, record, groups, full, excludeDgvp);
      EXPECT_EQ(FindTrigger(prefilter, qualifiers, record, groups, filtered, excludeDgvp),
                fullFound);
      EXPECT_EQ(filtered.group, full.group);
      EXPECT_EQ(filtered.entry, full.entry);
      // The search only reads the record.
      EXPECT_EQ(testing::SortedItems(record), c.items);
      EXPECT_EQ(testing::SortedArrayItems(record), c.arrays);
    }
  }
}

// Two ways for a prefilter not to fit a list: it was built from too few rules, or it was built for
// a different list. Both must still lead to O1, since P1 is in Procs.
TEST_F(TriggerPrefilterTest, ShortOrOtherListsAreSearchedInFull) {
  const TriggerGroupList groups = LongList();
  const TriggerGroupList other = {{rule("True"), {{"O1", "", rule("Proc")}}}};
  TriggerPrefilter shortList;
  shortList.Build(other);  // fewer rules than the default least number
  EXPECT_FALSE(shortList.builtFor(other));
  TriggerPrefilter prefilter;
  prefilter.Build(groups, 0);
  EXPECT_FALSE(prefilter.builtFor(other));

  DataRecord record;
  record.arrayItem("Procedure") = {"P1"};
  for (const TriggerPrefilter* used : {&shortList, &prefilter}) {
    TriggerMatch match;
    // Stops on failure, because the next line follows match.entry.
    ASSERT_TRUE(FindTrigger(*used, qualifiers, record, other, match, false));
    EXPECT_EQ(match.entry->hrg, "O1");
  }
}

}  // namespace
}  // namespace hrg
