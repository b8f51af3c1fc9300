/*
 * Checks how codes a rule has used are removed from a procedure array, and how a code is replaced
 * by a combined one. CodeDeleteLogic marks the positions a rule relied on and blanks them together
 * with the trigger code; CombinationLogic is initialised with it, puts the new code in place and
 * has the used codes blanked. Removed codes become empty strings, so the positions of the others
 * do not shift. Each test fills a ReferenceData in memory first and then calls Init, which must
 * succeed before the logic does any work.
 */
#include "engine/codedeletelogic.h"

#include <gtest/gtest.h>

#include <vector>

#include "refdata/referencedata.h"
#include "support/refdatabuilder.h"

namespace hrg {
namespace {

// Qualifier codes: approach "Y1", sites "Z1", "Z2", "Z3". "Q" is an ordinary
// code in no list.
void BuildLists(ReferenceData& data) {
  // In "Nest" the numbers matter: A has 1, Z1 has 2 and Z2 has 3, which makes A the main code and
  // the sites its deeper levels. "Members" deliberately contains the site Z1, so a code can be a
  // list member and a qualifier at once.
  testing::RefDataBuilder(data)
      .qualifiers({{"Y1", 0}}, {{"Z1", 0}, {"Z2", 0}, {"Z3", 0}})
      .codes("Members", {{"C", 1}, {"E", 1}, {"Z1", 1}})
      .codes("Nest", {{"A", 1}, {"Z1", 2}, {"Z2", 3}})
      .codes("Sites", {{"Z1", 1}})
      .codes("Next", {{"C", 1}})
      .codes("Values", {{"C", 9}});
}

// Walks the set bits from low to high, so the expected positions in the cases have to be written
// in ascending order.
std::vector<size_t> MarkedIndexes(const PositionMarks& marks) {
  std::vector<size_t> indexes;
  for (size_t i = marks.find_first(); i != PositionMarks::npos; i = marks.find_next(i)) {
    indexes.push_back(i);
  }
  return indexes;
}

TEST(CodeDeleteLogicTest, MarkRuleCodesPerType) {
  // Two ways of counting meet here. The rule's from and to start at 1, while gatePos and the
  // marked positions start at 0: from 2 to 2 on B, C, Z1 marks position 1. The threshold is
  // nonzero in the nested cases alone, where 1 stops the chain after the main code.
  struct Case {
    const char* name;
    RuleType type;
    const char* dataItem;
    int from;
    int to;
    int threshold;
    const char* list;
    int gatePos;
    StringList procedures;
    bool markAll;
    std::vector<size_t> marked;
  };
  // A plain list rule looks at absolute positions, and markAll extends a hit over the qualifiers
  // behind it, even past the range. In Z1, C, Y1, E with markAll, Z1 is marked as a member but
  // starts no run because it is a qualifier; C starts one, Y1 joins it, and E stays unmarked
  // although it is listed.
  constexpr RuleType kIn = RuleType::DataItemInList;
  // A nested rule follows a main code and its qualifiers. A, Z1, Z2 marks 0 and 1, and markAll
  // adds 2. An ordinary code such as Q drops the chain collected so far, so A, Z1, Q, B ends with
  // no marks, while a second A starts anew and A, Z1, A, Z1 keeps 2 and 3.
  constexpr RuleType kNest = RuleType::NestedDataItemInList;
  // A relative rule searches the qualifiers behind the gate and gives up at the first ordinary
  // code. With the list "Sites", A, Z2, Z1, Z3 marks 2, the first listed one; with markAll the
  // list no longer counts and Z2 at 1 would be taken.
  constexpr RuleType kRel = RuleType::RelDataItemInList;
  // A next rule looks at the one position after the gate, and markAll again waives the list. A
  // gate that is last, negative or beyond the array has no such position and yields no marks.
  constexpr RuleType kNext = RuleType::NextDataItemInList;
  // The last three cases cover rule types that leave no marks even with markAll set, although
  // their codes are in the lists.
  const Case cases[] = {
      {"in list: every member in range",
       kIn,
       "Procedure",
       1,
       9,
       0,
       "Members",
       0,
       {"C", "Z1", "Q", "E"},
       false,
       {0, 1, 3}},
      {"in list: single position",
       kIn,
       "Procedure",
       2,
       2,
       0,
       "Members",
       0,
       {"B", "C", "Z1", "Z2", "E"},
       false,
       {1}},
      {"in list: single position and its qualifiers",
       kIn,
       "Procedure",
       2,
       2,
       0,
       "Members",
       0,
       {"B", "C", "Z1", "Z2", "E"},
       true,
       {1, 2, 3}},
      {"in list: position not a member",
       kIn,
       "Procedure",
       2,
       2,
       0,
       "Members",
       0,
       {"B", "Q", "Z1"},
       true,
       {}},
      {"in list: qualifier member does not start the run",
       kIn,
       "Procedure",
       1,
       9,
       0,
       "Members",
       0,
       {"Z1", "C", "Y1", "E"},
       true,
       {0, 1, 2}},
      {"in list: negative from", kIn, "Procedure", -1, 1, 0, "Members", 0, {"C", "E"}, false, {0}},
      {"in list: other item passed over",
       kIn,
       "Diagnosis",
       1,
       9,
       0,
       "Members",
       0,
       {"C"},
       false,
       {}},
      {"in list: no list marks nothing", kIn, "Procedure", 1, 9, 0, "", 0, {"C"}, false, {}},
      {"nested: main and its level",
       kNest,
       "Procedure",
       1,
       9,
       9,
       "Nest",
       0,
       {"A", "Z1", "Z2"},
       false,
       {0, 1}},
      {"nested: every qualifier with markAll",
       kNest,
       "Procedure",
       1,
       9,
       9,
       "Nest",
       0,
       {"A", "Z1", "Z2"},
       true,
       {0, 1, 2}},
      {"nested: chain forgotten at other code",
       kNest,
       "Procedure",
       1,
       9,
       9,
       "Nest",
       0,
       {"A", "Z1", "Q", "B"},
       false,
       {}},
      {"nested: last chain kept",
       kNest,
       "Procedure",
       1,
       9,
       9,
       "Nest",
       0,
       {"A", "Z1", "A", "Z1"},
       false,
       {2, 3}},
      {"nested: threshold one stops after main",
       kNest,
       "Procedure",
       1,
       9,
       1,
       "Nest",
       0,
       {"A", "Z1"},
       false,
       {0}},
      {"nested: range", kNest, "Procedure", 2, 2, 9, "Nest", 0, {"Q", "A", "Z1"}, false, {1}},
      {"rel: first listed qualifier",
       kRel,
       "Procedure",
       1,
       1,
       0,
       "Sites",
       0,
       {"A", "Z2", "Z1", "Z3"},
       false,
       {2}},
      {"rel: markAll takes the first qualifier",
       kRel,
       "Procedure",
       1,
       1,
       0,
       "Sites",
       0,
       {"A", "Z2", "Z1"},
       true,
       {1}},
      {"rel: stops at other code",
       kRel,
       "Procedure",
       1,
       1,
       0,
       "Sites",
       0,
       {"A", "Q", "Z1"},
       true,
       {}},
      {"rel: negative gate", kRel, "Procedure", 1, 1, 0, "Sites", -1, {"Z1", "Z1"}, true, {}},
      {"rel: gate beyond array", kRel, "Procedure", 1, 1, 0, "Sites", 5, {"Z1", "Z1"}, true, {}},
      {"next: listed next code",
       kNext,
       "Procedure",
       1,
       1,
       0,
       "Next",
       0,
       {"A", "C", "C"},
       false,
       {1}},
      {"next: unlisted next code", kNext, "Procedure", 1, 1, 0, "Next", 0, {"A", "D"}, false, {}},
      {"next: any next code with markAll",
       kNext,
       "Procedure",
       1,
       1,
       0,
       "Next",
       0,
       {"A", "D"},
       true,
       {1}},
      {"next: gate last", kNext, "Procedure", 1, 1, 0, "Next", 1, {"A", "C"}, true, {}},
      {"next: negative gate", kNext, "Procedure", 1, 1, 0, "Next", -1, {"C", "C"}, true, {}},
      {"all: no marks",
       RuleType::AllDataItemInList,
       "Procedure",
       1,
       9,
       0,
       "Members",
       0,
       {"C", "E"},
       true,
       {}},
      {"sum: no marks",
       RuleType::SumListValues,
       "Procedure",
       1,
       9,
       0,
       "Values",
       0,
       {"C"},
       true,
       {}},
      {"true: no marks", RuleType::True, "Procedure", 1, 9, 0, "", 0, {"C"}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case because each one defines its own rule under the same name "R".
    ReferenceData data;
    BuildLists(data);
    testing::RefDataBuilder(data).rule("R", c.type, c.dataItem, c.from, c.to, c.threshold, c.list);
    CodeDeleteLogic logic;
    ASSERT_TRUE(logic.Init(data));
    PositionMarks marks(c.procedures.size());
    logic.MarkRuleCodes(c.gatePos, FindTextPtr(data.rules, "R"), c.procedures, marks, c.markAll);
    EXPECT_EQ(MarkedIndexes(marks), c.marked);
  }
}

TEST(CodeDeleteLogicTest, MarkRuleCodesStaysInsideShortMarks) {
  ReferenceData data;
  BuildLists(data);
  testing::RefDataBuilder(data).rule("R", RuleType::DataItemInList, "Procedure", 1, 9, 0,
                                     "Members");
  CodeDeleteLogic logic;
  ASSERT_TRUE(logic.Init(data));
  // One mark for two codes: both are members and in range, so without a bound on the marks the
  // second would be written past their end.
  PositionMarks marks(1);
  logic.MarkRuleCodes(0, FindTextPtr(data.rules, "R"), {"C", "E"}, marks, false);
  EXPECT_EQ(MarkedIndexes(marks), (std::vector<size_t>{0}));
}

TEST(CodeDeleteLogicTest, DeleteTriggerCodesBlanksTriggerRulesAndQualifiers) {
  struct Case {
    const char* name;
    int gatePos;
    StringList procedures;
    StringList after;
  };
  // Neither rule of this match marks a procedure: one holds unconditionally and the other tests
  // SEX. What is blanked is therefore the trigger and its qualifiers alone. In the third case the
  // run from A at 1 takes Y1 and ends at Q, so Z1 behind it stays.
  const Case cases[] = {
      {"trigger and its site", 0, {"A", "Z1", "B"}, {"", "", "B"}},
      {"empty element does not end the run", 0, {"A", "", "Z1", "B"}, {"", "", "", "B"}},
      {"trigger in the middle", 1, {"B", "A", "Y1", "Q", "Z1"}, {"B", "", "", "Q", "Z1"}},
      {"negative gate deletes nothing", -1, {"A", "Z1"}, {"A", "Z1"}},
      {"gate beyond the array deletes nothing", 7, {"A", "Z1"}, {"A", "Z1"}},
  };
  ReferenceData data;
  BuildLists(data);
  testing::RefDataBuilder(data).trueRule("Holds").rule("OnSex", RuleType::DataItemInList, "SEX", 1,
                                                       1, 0, "Members");
  // The rules are looked up at this point, so they must have been added to data before. The match
  // below points into this group, which has to outlive it.
  const TriggerGroup group{FindTextPtr(data.rules, "Holds"),
                           {{"H", "", FindTextPtr(data.rules, "OnSex")}}};
  const TriggerMatch match{&group, &group.entries[0]};
  CodeDeleteLogic logic;
  ASSERT_TRUE(logic.Init(data));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringList procedures = c.procedures;
    logic.DeleteTriggerCodes(c.gatePos, match, procedures);
    EXPECT_EQ(procedures, c.after);
  }
}

TEST(CodeDeleteLogicTest, DeleteTriggerCodesAddsTheCodesOfGateAndEntryRules) {
  ReferenceData data;
  BuildLists(data);
  testing::RefDataBuilder(data)
      .rule("Gate", RuleType::DataItemInList, "Procedure", 4, 4, 0, "Members")
      .rule("Entry", RuleType::NextDataItemInList, "Procedure", 1, 1, 0, "Next");
  const TriggerGroup group{FindTextPtr(data.rules, "Gate"),
                           {{"H", "", FindTextPtr(data.rules, "Entry")}}};
  CodeDeleteLogic logic;
  ASSERT_TRUE(logic.Init(data));
  // With the gate at 0, A goes as the trigger. The entry rule takes D as the next code although
  // "Next" lists only C, and the gate rule takes E at position 4 together with its site Z1, so
  // both rules are applied as with markAll. Q and B belong to neither and stay.
  StringList procedures = {"A", "D", "Q", "E", "Z1", "B"};
  logic.DeleteTriggerCodes(0, TriggerMatch{&group, &group.entries[0]}, procedures);
  EXPECT_EQ(procedures, (StringList{"", "", "Q", "", "", "B"}));
}

TEST(CodeDeleteLogicTest, InitNeedsBothQualifierLists) {
  ReferenceData data;
  testing::RefDataBuilder(data).codes("Approach", {{"Y1", 0}});
  CodeDeleteLogic logic;
  EXPECT_FALSE(logic.Init(data));
  EXPECT_FALSE(logic.enabled());
  StringList procedures = {"A"};
  // The match is empty, so a logic that is not enabled has to return before it looks at the group
  // or the entry.
  logic.DeleteTriggerCodes(0, TriggerMatch{}, procedures);
  EXPECT_EQ(procedures, StringList{"A"});

  testing::RefDataBuilder(data).codes("Site", {{"Z1", 0}});
  EXPECT_TRUE(logic.Init(data));
  // The same object has just been enabled. Init with empty data must switch it off again and not
  // go on with the lists of the earlier call.
  ReferenceData without;
  EXPECT_FALSE(logic.Init(without));
  EXPECT_FALSE(logic.enabled());
}

// Prepares a CombinationLogic with three combinations. A becomes S if SEX is C, otherwise R if the
// next procedure is C; R itself could become RR. The order of the two entries for A counts,
// because the first rule that holds decides.
class CombinationLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildLists(data);
    testing::RefDataBuilder(data)
        .rule("NextIsC", RuleType::NextDataItemInList, "Procedure", 1, 1, 0, "Next")
        .rule("SexIsC", RuleType::DataItemInList, "SEX", 1, 1, 0, "Next")
        .combination("A", "SexIsC", "S")
        .combination("A", "NextIsC", "R")
        .combination("R", "NextIsC", "RR");
    // The delete logic and the qualifier lists are handed to CombinationLogic::Init, so both have
    // to be ready before it.
    ASSERT_TRUE(codeDeleteLogic.Init(data));
    ASSERT_TRUE(BuildQualifierLists(qualifiers, data));
    ASSERT_TRUE(combinationLogic.Init(codeDeleteLogic, qualifiers, data));
  }

  ReferenceData data;
  CodeDeleteLogic codeDeleteLogic;
  QualifierLists qualifiers;
  CombinationLogic combinationLogic;
};

TEST_F(CombinationLogicTest, ReplacesCodeAndBlanksWhatTheRuleUsed) {
  struct Case {
    const char* name;
    StringList procedures;
    StringList after;
  };
  // In Q, A, C, A, C the A at 1 becomes R and blanks 2, then the A at 3 becomes R and blanks 4. A,
  // C, C gives R, an empty string and C: the new R is not combined further to RR, though a C is
  // left in the array.
  const Case cases[] = {
      {"next code used", {"A", "C", "D"}, {"R", "", "D"}},
      {"rule fails", {"A", "D", "D"}, {"A", "D", "D"}},
      {"later unmatched code kept", {"A", "C", "C"}, {"R", "", "C"}},
      {"each code in turn", {"Q", "A", "C", "A", "C"}, {"Q", "R", "", "R", ""}},
      {"empty array", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecord record;
    record.arrayItem("Procedure") = c.procedures;
    // The result tells that the logic ran, not that something was replaced: it is true and the
    // gate field is written even for an empty array.
    EXPECT_TRUE(combinationLogic.ApplyCombinations(record));
    EXPECT_EQ(record.arrayItem("Procedure"), c.after);
    EXPECT_EQ(record.itemOrEmpty("GateTriggerField"), "Procedure");
  }
}

TEST_F(CombinationLogicTest, FirstHoldingEntryWinsAndGatePositionIsWritten) {
  DataRecord record;
  record.arrayItem("Procedure") = {"Q", "A", "C"};
  record.item("SEX") = "C";
  EXPECT_TRUE(combinationLogic.ApplyCombinations(record));
  // Both entries for A hold, and the first gives S. Its rule read SEX and used no procedure, so C
  // is not blanked as it would be with R.
  EXPECT_EQ(record.arrayItem("Procedure"), (StringList{"Q", "S", "C"}));
  // The position is the zero-based index of A, written as text. C at 2 has no combinations and
  // does not overwrite it.
  EXPECT_EQ(record.itemOrEmpty("GateTriggerPos"), "1");
}

TEST_F(CombinationLogicTest, MissingProcedureItemIsCreatedEmpty) {
  DataRecord record;
  EXPECT_TRUE(combinationLogic.ApplyCombinations(record));
  ASSERT_NE(record.findArrayItem("Procedure"), nullptr);
  EXPECT_TRUE(record.findArrayItem("Procedure")->empty());
}

TEST_F(CombinationLogicTest, DisabledLogicLeavesTheRecordAlone) {
  ReferenceData without;
  // SetUp has already enabled this object, so the call also shows that Init with empty data
  // disables it.
  EXPECT_FALSE(combinationLogic.Init(codeDeleteLogic, qualifiers, without));
  DataRecord record;
  EXPECT_FALSE(combinationLogic.ApplyCombinations(record));
  // Counting the items shows that neither the procedure array nor the gate field was created, and
  // does so without adding an item to the record.
  EXPECT_EQ(record.arrayItemCount(), 0u);
  EXPECT_EQ(record.itemCount(), 0u);
}

}  // namespace
}  // namespace hrg
