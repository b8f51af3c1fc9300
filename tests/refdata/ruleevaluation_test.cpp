/*
 * Checks when a rule holds on a record, and that what NeedOfRule says about a rule agrees with
 * that result. The tests for single rule types are tables of Case rows; RunCases gives each row
 * fresh reference data, one rule named "R" and its own record, then evaluates the rule and
 * compares the outcome. The last two tests build their data by hand, because they need several
 * definitions under one rule name or look at NeedOfRule directly. Every test takes its code lists
 * from BuildLists, so changing a value there can change what rows in several tests prove.
 */
#include "refdata/ruleevaluation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refdata/referencedata.h"
#include "support/recordhelpers.h"
#include "support/refdatabuilder.h"

namespace hrg {
namespace {

// One definition evaluated against one record.
struct Case {
  // Put into the failure trace by RunCases, so it should be unique enough to find the row.
  const char* name;
  RuleType type;
  // Names either an array, such as "Procedure", or a string item, such as "SEX"; the range matters
  // for arrays.
  const char* dataItem;
  // First position looked at, counted from 1. Zero and negative values are allowed and act like 1.
  int from;
  // Last position looked at, itself included. It may lie far beyond the array; a `to` below `from`
  // gives an empty range, so nothing is found.
  int to;
  // The level a nested chain has to reach, or the least sum that holds; rows of other types mostly
  // leave it 0.
  int threshold;
  const char* list;  // "" for none
  // Arrays of the record before evaluation, and also what must still be there afterwards.
  testing::ArrayItemMap arrays;
  testing::ItemMap items;
  // When set, the first element equal to the record's "DGVP" item is passed over, in "Procedure"
  // and "ProcedureOld" only.
  bool excludeDgvp;
  // The expected result of EvaluateRule.
  bool holds;
};

// Qualifier codes: approach "Y1", sites "Z1", "Z2", "Z3". "Q" and "X" are
// ordinary codes in no qualifier list.
void BuildLists(ReferenceData& data) {
  // The number beside a code is its value in that list: a level in "Nest", an addend in "Values"
  // and "Huge". "Nest" and "Quals" list the empty code on purpose, so that rows can show an empty
  // element being looked up like any other. "Quals" leaves out "Z2", which makes it a qualifier
  // that a walk can meet without finding it in the list.
  testing::RefDataBuilder(data)
      .qualifiers({{"Y1", 0}}, {{"Z1", 0}, {"Z2", 0}, {"Z3", 0}})
      .codes("Members", {{"A", 1}, {"B", 1}})
      .codes("Sex", {{"1", 1}})
      .codes("Nest", {{"A", 1}, {"Z1", 2}, {"Z2", 2}, {"Z3", 3}, {"", 2}})
      .codes("Values", {{"A", 5}, {"B", -1}, {"C", 3}})
      .codes("Huge", {{"M", 2147483647}})
      .codes("Quals", {{"Z1", 1}, {"Y1", 1}, {"", 1}});
}

// Whether the record meets what NeedOfRule says the rule needs.
bool NeedMet(const ListedCodeNeed& need, const DataRecord& record) {
  // Unknown makes no claim about the record, so there is nothing that could contradict a rule that
  // holds.
  if (need.kind == ListedCodeNeed::Kind::Unknown) return true;
  // Never says that no record satisfies the rule; returning false makes RunCases report any such
  // rule that holds after all.
  if (need.kind == ListedCodeNeed::Kind::Never) return false;
  // Only the ListedCode kind gets this far, and it is relied on to carry a definition with a list.
  // A definition without a list is reported as Never.
  const CodeList& list = *need.definition->list;
  const std::string& item = need.definition->dataItem;
  if (!need.array) {
    const std::string* value = record.findItem(item);
    // A missing item does not meet the need, just as it keeps the rule from holding.
    return value != nullptr && FindCode(list, *value) != nullptr;
  }
  // Looks at the whole array and ignores the rule's from and to. The need is a necessary
  // condition, not a sufficient one: a listed code outside the range meets it although the rule
  // fails.
  auto anyListed = [&](const std::string& name) {
    const StringList* codes = record.findArrayItem(name);
    if (codes == nullptr) return false;
    for (const std::string& code : *codes) {
      if (FindCode(list, code)) return true;
    }
    return false;
  };
  // The old array counts only if the need says so. Without it, the row "found in old array" would
  // hold with its need unmet, since "A" stands in "ProcedureOld" alone.
  return anyListed(item) || (need.alsoOld && anyListed(item + kOldItemSuffix));
}

// Runs each row independently: lists, rule and record are built anew, so no row can see what an
// earlier one left behind.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceData data;
    BuildLists(data);
    testing::RefDataBuilder(data).rule("R", c.type, c.dataItem, c.from, c.to, c.threshold, c.list);
    QualifierLists qualifiers;
    // A failed ASSERT returns from RunCases, so the remaining rows are skipped too; the EXPECT
    // checks below let the later rows run.
    ASSERT_TRUE(BuildQualifierLists(qualifiers, data));
    DataRecord record;
    testing::SetItems(record, c.items, c.arrays);
    const Rule* rule = FindTextPtr(data.rules, "R");
    EXPECT_EQ(EvaluateRule(qualifiers, record, rule, c.excludeDgvp), c.holds);
    // Searches pass over a rule whose need the record does not meet, so a
    // rule that holds must have its need met.
    if (c.holds) {
      // Checked in this direction only. A rule may fail although its need is met, for instance
      // when the listed code lies outside the range.
      EXPECT_TRUE(NeedMet(NeedOfRule(rule), record));
    }
    // Evaluation only reads: no item is created or changed.
    EXPECT_EQ(testing::SortedArrayItems(record), c.arrays);
    EXPECT_EQ(testing::SortedItems(record), c.items);
  }
}

// Shared by the table below and by the tests at the end that combine several definitions.
constexpr RuleType kIn = RuleType::DataItemInList;
// The largest int, used as a `to`: the range has to be cut to the array's length without computing
// anything beyond this value.
constexpr int kMax = 2147483647;

// An array holds when any element in the range is listed, compared by exact case. With range 2 to
// 3, {"X","X","A","X"} holds through "A" at position 3, while {"A","X","X","B"} fails because its
// members stand at 1 and 4. A string item is compared as a whole. The exclusion removes one
// occurrence, not the code: with DGVP "A", {"A","X"} fails but {"A","A"} holds through the second
// "A".
TEST(EvaluateRuleTest, DataItemInList) {
  RunCases({
      {"string item in list", kIn, "SEX", 1, 1, 0, "Sex", {}, {{"SEX", "1"}}, false, true},
      {"string item not in list", kIn, "SEX", 1, 1, 0, "Sex", {}, {{"SEX", "2"}}, false, false},
      {"string item missing", kIn, "SEX", 1, 1, 0, "Sex", {}, {}, false, false},
      {"unregistered item", kIn, "Nonsense", 1, 1, 0, "Sex", {}, {{"Nonsense", "1"}}, false, false},
      {"array member in range",
       kIn,
       "Procedure",
       2,
       3,
       0,
       "Members",
       {{"Procedure", {"X", "X", "A", "X"}}},
       {},
       false,
       true},
      {"members only outside range",
       kIn,
       "Procedure",
       2,
       3,
       0,
       "Members",
       {{"Procedure", {"A", "X", "X", "B"}}},
       {},
       false,
       false},
      {"from zero", kIn, "Procedure", 0, 1, 0, "Members", {{"Procedure", {"A"}}}, {}, false, true},
      {"negative from, huge to",
       kIn,
       "Procedure",
       -5,
       kMax,
       0,
       "Members",
       {{"Procedure", {"X", "B"}}},
       {},
       false,
       true},
      {"from after to",
       kIn,
       "Procedure",
       3,
       2,
       0,
       "Members",
       {{"Procedure", {"A", "A", "A"}}},
       {},
       false,
       false},
      {"array shorter than from",
       kIn,
       "Procedure",
       3,
       5,
       0,
       "Members",
       {{"Procedure", {"A", "A"}}},
       {},
       false,
       false},
      {"array missing", kIn, "Procedure", 1, 9, 0, "Members", {}, {}, false, false},
      {"exact case",
       kIn,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"Procedure", {"a"}}},
       {},
       false,
       false},
      {"no list", kIn, "Procedure", 1, 9, 0, "", {{"Procedure", {"A"}}}, {}, false, false},
      {"dgvp once is passed over",
       kIn,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"Procedure", {"A", "X"}}},
       {{"DGVP", "A"}},
       true,
       false},
      {"dgvp twice holds",
       kIn,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"Procedure", {"A", "A"}}},
       {{"DGVP", "A"}},
       true,
       true},
      {"other member beside dgvp",
       kIn,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"Procedure", {"A", "B"}}},
       {{"DGVP", "A"}},
       true,
       true},
      {"dgvp kept without the flag",
       kIn,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"Procedure", {"A"}}},
       {{"DGVP", "A"}},
       false,
       true},
      {"exclusion on ProcedureOld too",
       kIn,
       "ProcedureOld",
       1,
       9,
       0,
       "Members",
       {{"ProcedureOld", {"A"}}},
       {{"DGVP", "A"}},
       true,
       false},
      {"no exclusion on other arrays",
       kIn,
       "Diagnosis",
       1,
       9,
       0,
       "Members",
       {{"Diagnosis", {"A"}}},
       {{"DGVP", "A"}},
       true,
       true},
  });
}

// Elements are read as levels of "Nest", which must climb from 1 to the threshold. {"A","Z1","Z3"}
// gives 1, 2, 3 and reaches 3; {"A","Z1","Z2"} gives 1, 2, 2 and does not. An unlisted code breaks
// the chain, and a level above the threshold counts for nothing. The last two chain rows share the
// array {"A","Z1","Q","A","Z3"}: the plain form forgets level 2 at "Q" and fails, while the form
// with exclusion remembers it and holds. Do not merge the two forms without changing these rows.
TEST(EvaluateRuleTest, NestedDataItemInList) {
  constexpr RuleType kNest = RuleType::NestedDataItemInList;
  auto procedures = [](StringList codes) { return testing::ArrayItemMap{{"Procedure", codes}}; };
  RunCases({
      {"main then site level",
       kNest,
       "Procedure",
       1,
       9,
       2,
       "Nest",
       procedures({"A", "Z1"}),
       {},
       false,
       true},
      {"other code breaks the chain",
       kNest,
       "Procedure",
       1,
       9,
       2,
       "Nest",
       procedures({"A", "Q", "Z1"}),
       {},
       false,
       false},
      {"empty element is looked up as a level",
       kNest,
       "Procedure",
       1,
       9,
       2,
       "Nest",
       procedures({"A", "X", "A", "", "Z1"}),
       {},
       false,
       true},
      {"repeated level restarts",
       kNest,
       "Procedure",
       1,
       9,
       3,
       "Nest",
       procedures({"A", "Z1", "Z2"}),
       {},
       false,
       false},
      {"three levels",
       kNest,
       "Procedure",
       1,
       9,
       3,
       "Nest",
       procedures({"A", "Z1", "Z3"}),
       {},
       false,
       true},
      {"restarted chain completes",
       kNest,
       "Procedure",
       1,
       9,
       3,
       "Nest",
       procedures({"A", "Z1", "Z2", "A", "Z1", "Z3"}),
       {},
       false,
       true},
      {"level above threshold ignored",
       kNest,
       "Procedure",
       1,
       9,
       2,
       "Nest",
       procedures({"A", "Z3"}),
       {},
       false,
       false},
      {"main code before from",
       kNest,
       "Procedure",
       2,
       9,
       2,
       "Nest",
       procedures({"A", "Z1"}),
       {},
       false,
       false},
      {"qualifier after to",
       kNest,
       "Procedure",
       1,
       1,
       2,
       "Nest",
       procedures({"A", "Z1"}),
       {},
       false,
       false},
      {"negative from",
       kNest,
       "Procedure",
       -3,
       2,
       2,
       "Nest",
       procedures({"A", "Z1"}),
       {},
       false,
       true},
      {"missing array", kNest, "Procedure", 1, 9, 1, "Nest", {}, {}, false, false},
      {"dgvp main code passed over",
       kNest,
       "Procedure",
       1,
       9,
       2,
       "Nest",
       procedures({"A", "Z1"}),
       {{"DGVP", "A"}},
       true,
       false},
      {"second main code after dgvp",
       kNest,
       "Procedure",
       1,
       9,
       2,
       "Nest",
       procedures({"A", "A", "Z1"}),
       {{"DGVP", "A"}},
       true,
       true},
      {"plain form forgets levels on a break",
       kNest,
       "Procedure",
       1,
       9,
       3,
       "Nest",
       procedures({"A", "Z1", "Q", "A", "Z3"}),
       {},
       false,
       false},
      {"dgvp form keeps levels on a break",
       kNest,
       "Procedure",
       1,
       9,
       3,
       "Nest",
       procedures({"A", "Z1", "Q", "A", "Z3"}),
       {{"DGVP", "K"}},
       true,
       true},
      {"no list", kNest, "Procedure", 1, 9, 1, "", procedures({"A"}), {}, false, false},
  });
}

// Item, list and record are all empty, and the rule still holds. This sets the type apart from the
// list-based ones, whose "no list" rows fail.
TEST(EvaluateRuleTest, TrueHoldsOnAnyRecord) {
  RunCases({{"empty record", RuleType::True, "", 1, 1, 0, "", {}, {}, false, true}});
}

// Adds the value of every listed element in the range and holds when the sum is at least the
// threshold. {"A","B"} gives 5 - 1 = 4, which meets 4 but not 5. An empty array sums to 0 and
// meets a threshold of 0, whereas a missing array fails even then. Two "M" give 4294967294, so the
// sum needs more than 32 bits; wrapped to a signed 32-bit number it would be -2 and miss the
// threshold.
TEST(EvaluateRuleTest, SumListValues) {
  constexpr RuleType kSum = RuleType::SumListValues;
  auto procedures = [](StringList codes) { return testing::ArrayItemMap{{"Procedure", codes}}; };
  RunCases({
      {"repeats count each time",
       kSum,
       "Procedure",
       1,
       9,
       10,
       "Values",
       procedures({"A", "A"}),
       {},
       false,
       true},
      {"minus one subtracts",
       kSum,
       "Procedure",
       1,
       9,
       5,
       "Values",
       procedures({"A", "B"}),
       {},
       false,
       false},
      {"sum reaches threshold",
       kSum,
       "Procedure",
       1,
       9,
       4,
       "Values",
       procedures({"A", "B"}),
       {},
       false,
       true},
      {"unlisted codes add nothing",
       kSum,
       "Procedure",
       1,
       9,
       3,
       "Values",
       procedures({"Q", "C"}),
       {},
       false,
       true},
      {"range limits the sum",
       kSum,
       "Procedure",
       2,
       2,
       4,
       "Values",
       procedures({"A", "C"}),
       {},
       false,
       false},
      {"empty array sums to zero",
       kSum,
       "Procedure",
       1,
       9,
       0,
       "Values",
       procedures({}),
       {},
       false,
       true},
      {"empty array below one",
       kSum,
       "Procedure",
       1,
       9,
       1,
       "Values",
       procedures({}),
       {},
       false,
       false},
      {"missing array", kSum, "Procedure", 1, 9, 0, "Values", {}, {}, false, false},
      {"sum beyond 32 bits",
       kSum,
       "Procedure",
       1,
       9,
       32767,
       "Huge",
       procedures({"M", "M"}),
       {},
       false,
       true},
      {"no list", kSum, "Procedure", 1, 9, 0, "", procedures({"A"}), {}, false, false},
  });
}

// Like SumListValues, but a code counts once however often it occurs: {"A","C","A"} gives 5 + 3 =
// 8. The pair of rows with {"B","B"} pins the sum to exactly -1, since it misses 0 but meets -1;
// counting both would give -2 and fail the second row.
TEST(EvaluateRuleTest, SumDistinctValues) {
  constexpr RuleType kSum = RuleType::SumDistinctValues;
  auto procedures = [](StringList codes) { return testing::ArrayItemMap{{"Procedure", codes}}; };
  RunCases({
      {"repeat counted once",
       kSum,
       "Procedure",
       1,
       9,
       10,
       "Values",
       procedures({"A", "A"}),
       {},
       false,
       false},
      {"distinct codes add up",
       kSum,
       "Procedure",
       1,
       9,
       8,
       "Values",
       procedures({"A", "C", "A"}),
       {},
       false,
       true},
      {"minus one once",
       kSum,
       "Procedure",
       1,
       9,
       0,
       "Values",
       procedures({"B", "B"}),
       {},
       false,
       false},
      {"minus one reaches negative threshold",
       kSum,
       "Procedure",
       1,
       9,
       -1,
       "Values",
       procedures({"B", "B"}),
       {},
       false,
       true},
      {"range limits the codes",
       kSum,
       "Procedure",
       1,
       1,
       8,
       "Values",
       procedures({"A", "C"}),
       {},
       false,
       false},
      {"missing array", kSum, "Procedure", 1, 9, 0, "Values", {}, {}, false, false},
      {"no list", kSum, "Procedure", 1, 9, 0, "", procedures({"A"}), {}, false, false},
  });
}

// Gate items naming "Procedure" at `position`.
testing::ItemMap Gate(const char* position, const char* field = "Procedure") {
  // The position is text because the item is stored as text, which lets rows pass malformed
  // numbers. It counts from 0, unlike a rule's from and to.
  return {{"GateTriggerField", field}, {"GateTriggerPos", position}};
}

// The walk starts just after the gate and goes on only while it meets qualifiers. In
// {"A","Z2","Z1"} with gate 0, "Z2" is an unlisted qualifier and is passed, then "Z1" is listed
// and holds; "Q" in its place is no qualifier and ends the walk. The gate must name the same array
// as the rule and give a usable position. Rows keep from and to at 1 although matches lie further
// on, so the range plays no part here.
TEST(EvaluateRuleTest, RelDataItemInList) {
  constexpr RuleType kRel = RuleType::RelDataItemInList;
  auto procedures = [](StringList codes) { return testing::ArrayItemMap{{"Procedure", codes}}; };
  RunCases({
      {"qualifier after gate", kRel, "Procedure", 1, 1, 0, "Quals", procedures({"A", "Z1"}),
       Gate("0"), false, true},
      {"qualifier not in list is passed", kRel, "Procedure", 1, 1, 0, "Quals",
       procedures({"A", "Z2", "Z1"}), Gate("0"), false, true},
      {"other code stops the walk", kRel, "Procedure", 1, 1, 0, "Quals",
       procedures({"A", "Q", "Z1"}), Gate("0"), false, false},
      {"elements before the gate ignored", kRel, "Procedure", 1, 1, 0, "Quals",
       procedures({"Z1", "A", "Q"}), Gate("1"), false, false},
      {"empty element in list holds", kRel, "Procedure", 1, 1, 0, "Quals", procedures({"A", ""}),
       Gate("0"), false, true},
      {"gate last", kRel, "Procedure", 1, 1, 0, "Quals", procedures({"A", "Z1"}), Gate("1"), false,
       false},
      {"gate names another array", kRel, "Procedure", 1, 1, 0, "Quals", procedures({"A", "Z1"}),
       Gate("0", "Diagnosis"), false, false},
      {"gate position missing",
       kRel,
       "Procedure",
       1,
       1,
       0,
       "Quals",
       procedures({"A", "Z1"}),
       {{"GateTriggerField", "Procedure"}},
       false,
       false},
      {"gate field missing",
       kRel,
       "Procedure",
       1,
       1,
       0,
       "Quals",
       procedures({"A", "Z1"}),
       {{"GateTriggerPos", "0"}},
       false,
       false},
      {"gate position negative", kRel, "Procedure", 1, 1, 0, "Quals", procedures({"A", "Z1"}),
       Gate("-1"), false, false},
      {"gate position not a number", kRel, "Procedure", 1, 1, 0, "Quals", procedures({"A", "Z1"}),
       Gate("zero"), false, false},
      {"string item is not gated",
       kRel,
       "SEX",
       1,
       1,
       0,
       "Quals",
       {},
       Gate("0", "SEX"),
       false,
       false},
      {"no list", kRel, "Procedure", 1, 1, 0, "", procedures({"A", "Z1"}), Gate("0"), false, false},
  });
}

// Tests the single element at gate + 1: in {"X","A","X","B"}, gate 2 leads to index 3, "B". As
// with the relative type, the 1 to 1 range does not limit this. The position must be a whole,
// clean number: the rows with "0x" and "" use {"X","A"}, so reading either as 0 would reach "A"
// and wrongly hold.
TEST(EvaluateRuleTest, NextDataItemInList) {
  constexpr RuleType kNext = RuleType::NextDataItemInList;
  auto procedures = [](StringList codes) { return testing::ArrayItemMap{{"Procedure", codes}}; };
  RunCases({
      {"next element in list", kNext, "Procedure", 1, 1, 0, "Members", procedures({"X", "A"}),
       Gate("0"), false, true},
      {"only the next element counts", kNext, "Procedure", 1, 1, 0, "Members",
       procedures({"X", "Q", "A"}), Gate("0"), false, false},
      {"tests index gate plus one", kNext, "Procedure", 1, 1, 0, "Members",
       procedures({"X", "A", "X", "B"}), Gate("2"), false, true},
      {"gate last", kNext, "Procedure", 1, 1, 0, "Members", procedures({"X", "A"}), Gate("1"),
       false, false},
      {"gate beyond the array", kNext, "Procedure", 1, 1, 0, "Members", procedures({"X", "A"}),
       Gate("5"), false, false},
      {"gate beyond 32 bits", kNext, "Procedure", 1, 1, 0, "Members", procedures({"X", "A"}),
       Gate("99999999999999999999"), false, false},
      {"gate with trailing text", kNext, "Procedure", 1, 1, 0, "Members", procedures({"X", "A"}),
       Gate("0x"), false, false},
      {"gate empty", kNext, "Procedure", 1, 1, 0, "Members", procedures({"X", "A"}), Gate(""),
       false, false},
      {"array missing", kNext, "Procedure", 1, 1, 0, "Members", {}, Gate("0"), false, false},
  });
}

// Searches the array and then its old counterpart, applying the same range to each: from 2, the
// "A" at position 1 of "ProcedureOld" is out of reach. The current array must exist, or the old
// one is not enough. The exclusion starts afresh in each array, so one "A" in both fails with DGVP
// "A", while two in the old array hold through the second.
TEST(EvaluateRuleTest, AllDataItemInList) {
  constexpr RuleType kAll = RuleType::AllDataItemInList;
  RunCases({
      {"found in current array",
       kAll,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"Procedure", {"A"}}},
       {},
       false,
       true},
      {"found in old array",
       kAll,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"Procedure", {"", "X"}}, {"ProcedureOld", {"A", "X"}}},
       {},
       false,
       true},
      {"old array out of range",
       kAll,
       "Procedure",
       2,
       9,
       0,
       "Members",
       {{"Procedure", {"", "X"}}, {"ProcedureOld", {"A", "X"}}},
       {},
       false,
       false},
      {"no old array",
       kAll,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"Procedure", {"X"}}},
       {},
       false,
       false},
      {"current array missing",
       kAll,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"ProcedureOld", {"A"}}},
       {},
       false,
       false},
      {"dgvp excluded in each array",
       kAll,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"Procedure", {"A"}}, {"ProcedureOld", {"A"}}},
       {{"DGVP", "A"}},
       true,
       false},
      {"second dgvp in old array",
       kAll,
       "Procedure",
       1,
       9,
       0,
       "Members",
       {{"Procedure", {""}}, {"ProcedureOld", {"A", "A"}}},
       {{"DGVP", "A"}},
       true,
       true},
      {"string item as DataItemInList",
       kAll,
       "SEX",
       1,
       1,
       0,
       "Sex",
       {},
       {{"SEX", "1"}},
       false,
       true},
      {"no list", kAll, "Procedure", 1, 9, 0, "", {{"Procedure", {"A"}}}, {}, false, false},
  });
}

// The two DGVP types carry no test of their own; they never hold.
TEST(EvaluateRuleTest, DgvpTypesNeverHold) {
  // Both rows supply a listed procedure code and a DGVP item, so the false result comes from the
  // type and not from a lack of data.
  auto procedures = [](StringList codes) { return testing::ArrayItemMap{{"Procedure", codes}}; };
  RunCases({
      {"DGVPInList",
       RuleType::DGVPInList,
       "Procedure",
       1,
       9,
       0,
       "Members",
       procedures({"A"}),
       {{"DGVP", "A"}},
       true,
       false},
      {"NestedDGVPInList",
       RuleType::NestedDGVPInList,
       "Procedure",
       1,
       9,
       1,
       "Nest",
       procedures({"A", "Z1"}),
       {{"DGVP", "B"}},
       false,
       false},
  });
}

// Definitions added under one name form one rule and are joined by "and". The record is changed
// step by step so that first "SEX", then nothing, then "Procedure" is what fails.
TEST(EvaluateRuleTest, RuleHoldsWhenEveryDefinitionHolds) {
  ReferenceData data;
  BuildLists(data);
  testing::RefDataBuilder(data)
      .rule("Both", kIn, "Procedure", 1, 9, 0, "Members")
      .rule("Both", kIn, "SEX", 1, 1, 0, "Sex");
  // Indexing the map creates the entry, here a rule without any definitions.
  data.rules["Empty"];
  QualifierLists qualifiers;
  ASSERT_TRUE(BuildQualifierLists(qualifiers, data));
  // Looked up after the last rule is added, so no insertion comes between taking the pointer and
  // using it.
  const Rule* both = FindTextPtr(data.rules, "Both");

  DataRecord record;
  record.arrayItem("Procedure") = {"A"};
  EXPECT_FALSE(EvaluateRule(qualifiers, record, both, false));
  record.item("SEX") = "1";
  EXPECT_TRUE(EvaluateRule(qualifiers, record, both, false));
  record.arrayItem("Procedure") = {"X"};
  EXPECT_FALSE(EvaluateRule(qualifiers, record, both, false));

  // With no definition to fail, the empty rule holds, whereas a null rule does not. Callers can
  // therefore pass the result of a failed lookup and get false.
  EXPECT_TRUE(EvaluateRule(qualifiers, record, FindTextPtr(data.rules, "Empty"), false));
  EXPECT_FALSE(EvaluateRule(qualifiers, record, nullptr, false));
}

// Any failing definition fails the rule, so any one with a need may speak for
// the rule: one that never holds, else the first on an array, else the first
// on a text. A rule of "True" definitions alone needs nothing.
TEST(EvaluateRuleTest, NeedOfRulePrefersNeverThenArrays) {
  // The order of definitions is chosen against the expected answer: in "TrueThenSex" the text
  // comes before the array, and in "SexThenDgvp" the definition that never holds comes last, so
  // simply taking the first need would fail.
  ReferenceData data;
  BuildLists(data);
  testing::RefDataBuilder(data)
      .rule("TrueThenSex", RuleType::True)
      .rule("TrueThenSex", kIn, "SEX", 1, 1, 0, "Sex")
      .rule("TrueThenSex", kIn, "Procedure", 1, 9, 0, "Members")
      .rule("SexThenDgvp", kIn, "SEX", 1, 1, 0, "Sex")
      .rule("SexThenDgvp", RuleType::DGVPInList, "Procedure", 1, 9, 0, "Members")
      .rule("SexOnly", RuleType::True)
      .rule("SexOnly", kIn, "SEX", 1, 1, 0, "Sex")
      .rule("ZeroSum", RuleType::SumListValues, "Procedure", 1, 9, 0, "Values")
      .rule("NoList", kIn, "SEX", 1, 1, 0, "")
      .trueRule("OnlyTrue");
  using Kind = ListedCodeNeed::Kind;
  const ListedCodeNeed procedure = NeedOfRule(FindTextPtr(data.rules, "TrueThenSex"));
  // Has to stop the test on a mismatch, because the next line follows the definition pointer,
  // which matters only for this kind.
  ASSERT_EQ(procedure.kind, Kind::ListedCode);
  EXPECT_EQ(procedure.definition->dataItem, "Procedure");
  EXPECT_TRUE(procedure.array);
  const ListedCodeNeed sex = NeedOfRule(FindTextPtr(data.rules, "SexOnly"));
  ASSERT_EQ(sex.kind, Kind::ListedCode);
  EXPECT_EQ(sex.definition->dataItem, "SEX");
  EXPECT_FALSE(sex.array);
  EXPECT_EQ(NeedOfRule(FindTextPtr(data.rules, "SexThenDgvp")).kind, Kind::Never);
  // A sum of 0 meets the threshold of 0 even with an empty array, so no listed code is required
  // and none may be claimed.
  EXPECT_EQ(NeedOfRule(FindTextPtr(data.rules, "ZeroSum")).kind, Kind::Unknown);
  EXPECT_EQ(NeedOfRule(FindTextPtr(data.rules, "NoList")).kind, Kind::Never);
  EXPECT_EQ(NeedOfRule(FindTextPtr(data.rules, "OnlyTrue")).kind, Kind::Unknown);
  // Matches EvaluateRule, which returns false for a null rule.
  EXPECT_EQ(NeedOfRule(nullptr).kind, Kind::Never);
}

}  // namespace
}  // namespace hrg
