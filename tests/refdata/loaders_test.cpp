/*
 * Checks how the reference tables, written as comma-separated texts into a fixture folder, become
 * the lookup tables of ReferenceData. Most tests fill a TableTexts, pass it to LoadTexts and then
 * query the loaded object; the later ones call Load on a folder directly and change its files
 * between loads. Rules point at code lists, and triggers and combinations point at rules, so a
 * name that cannot be resolved raises LoadError and stops the load. A file that cannot be read
 * makes Load return false while the other tables are still filled. A record with too few fields
 * quietly ends its table and is no failure.
 */
#include "refdata/loaders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/fieldcatalogue.h"
#include "refdata/referencedata.h"
#include "support/tablefixture.h"

namespace hrg {
namespace {

using testing::TableFixtureDir;
using testing::TableTexts;

// Loads `texts` into `data`; the message of a LoadError, if one was raised.
std::optional<std::string> LoadTexts(ReferenceData& data, const TableTexts& texts,
                                     bool* result = nullptr) {
  TableFixtureDir dir(texts);
  // Only LoadError becomes a return value; another exception leaves the helper and fails the
  // calling test. When Load throws, `result` is not written, so callers initialise their flag to
  // false.
  try {
    const bool loaded = data.Load(dir.path());
    if (result) *result = loaded;
  } catch (const LoadError& error) {
    return error.what();
  }
  // No message only means that nothing was thrown: Load may still have returned false, which a
  // caller learns through `result`.
  return std::nullopt;
}

// Null stands for a missing list as well as for a missing code. A code whose value text was
// malformed is present and gives a pointer to -1.
const int32_t* CodeValue(const ReferenceData& data, std::string_view list, std::string_view code) {
  const CodeList* codes = data.findCodeList(list);
  return codes ? FindCode(*codes, code) : nullptr;
}

// A sign is accepted, but a letter, a leading blank, a lone sign or a value outside 32 bits makes
// the whole number invalid. 2147483647 is stored as it is, while 2147483648 is one too many and
// becomes -1. The record is kept in either case, so the code is still found. Of two records for
// one code the later wins: "twice" gives 2.
TEST(LoadCodeListsTest, ValuesAreStrictIntegersOrMinusOne) {
  ReferenceData data;
  TableTexts texts;
  texts.codeLists =
      "L,plain,5\nL,plus,+7\nL,minus,-7\nL,empty,\nL,letter,3x\nL,blank, 3\n"
      "L,max,2147483647\nL,over,2147483648\nL,min,-2147483648\nL,sign,+\n"
      "L,twice,1\nL,twice,2\n,,9\n";
  bool loaded = false;
  ASSERT_EQ(LoadTexts(data, texts, &loaded), std::nullopt);
  EXPECT_TRUE(loaded);
  // The smallest value is spelled -2147483647 - 1 because the literal 2147483648, before the minus
  // is applied, does not fit a 32-bit int.
  const struct {
    const char* code;
    int32_t value;
  } expected[] = {{"plain", 5},        {"plus", 7},    {"minus", -7},
                  {"empty", -1},       {"letter", -1}, {"blank", -1},
                  {"max", 2147483647}, {"over", -1},   {"min", -2147483647 - 1},
                  {"sign", -1},        {"twice", 2}};
  for (const auto& row : expected) {
    const int32_t* value = CodeValue(data, "L", row.code);
    ASSERT_NE(value, nullptr) << row.code;
    EXPECT_EQ(*value, row.value) << row.code;
  }
  ASSERT_NE(CodeValue(data, "", ""), nullptr) << "empty names are stored like any other";
  EXPECT_EQ(*CodeValue(data, "", ""), 9);
}

// Code list records have three fields. In each text the first record is good and the second is
// not, so "a" stays, and "c" is missing although its own record is well formed. Load still returns
// true.
TEST(LoadCodeListsTest, RecordOfAnotherFieldCountEndsTheTable) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"blank line", "L,a,1\n\nL,b,2\n"},
      {"two fields", "L,a,1\nL,b\nL,c,3\n"},
      {"four fields", "L,a,1\nL,b,2,3\nL,c,3\n"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ReferenceData data;
    TableTexts texts;
    texts.codeLists = testCase.text;
    bool loaded = false;
    ASSERT_EQ(LoadTexts(data, texts, &loaded), std::nullopt);
    EXPECT_TRUE(loaded);
    EXPECT_NE(CodeValue(data, "L", "a"), nullptr);
    EXPECT_EQ(CodeValue(data, "L", "b"), nullptr);
    EXPECT_EQ(CodeValue(data, "L", "c"), nullptr);
  }
}

// The values 1, 2 and the empty text make three entries, as the repeated 1 adds nothing. The
// record "SEX,3,x" has a field too many and ends the table, so 4 is never reached.
TEST(LoadValidationListsTest, DuplicatesOnceAndWrongCountEnds) {
  ReferenceData data;
  TableTexts texts;
  texts.validationLists = "SEX,1\nSEX,2\nSEX,1\nSEX,\nSEX,3,x\nSEX,4\n";
  ASSERT_EQ(LoadTexts(data, texts), std::nullopt);
  const ValidationList* list = data.findValidationList("SEX");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 3u);
  EXPECT_TRUE(ContainsText(*list, "1"));
  EXPECT_TRUE(ContainsText(*list, ""));
  EXPECT_FALSE(ContainsText(*list, "4"));
}

// One rule record and the definition expected from it. The defaults 1, 1 and 0 are also what the
// loader gives a rule whose numbers are empty or rejected. With `stored` false the remaining
// members are not looked at.
struct RuleCase {
  const char* name;
  const char* record;  // one line of the rule file, LF added
  bool stored;
  RuleType type = RuleType::True;
  const char* dataItem = "";
  int32_t from = 1;
  int32_t to = 1;
  int16_t threshold = 0;
  const char* list = nullptr;  // code list name, or none
};

// The fields are rule name, type, data item, from, to, threshold and list, so columns 4 to 6 are
// the numbers. An empty number keeps just its own default: ",6,2" gives 1, 6, 2. A malformed one
// resets all three: "3,x,5" gives 1, 1, 0.
TEST(LoadRulesTest, OneRecordPerRule) {
  // Thresholds keep their low 16 bits: 70000 - 65536 = 4464 and 40000 - 65536 = -25536. The EpiDur
  // rewrite compares the text of column 5 with "4": "04" has the same value but leaves the name
  // alone, and "x,4,2" is rewritten although its numbers are reset.
  const RuleCase cases[] = {
      {"exact type name", "r,DataItemInList,Procedure,1,3,0,L", true, RuleType::DataItemInList,
       "Procedure", 1, 3, 0, "L"},
      {"type name in lower case", "r,dataiteminlist,Procedure,2,5,0,L", true,
       RuleType::DataItemInList, "Procedure", 2, 5, 0, "L"},
      {"mixed case of the last type", "r,nextDATAiteminlist,Procedure,1,1,0,L", true,
       RuleType::NextDataItemInList, "Procedure", 1, 1, 0, "L"},
      {"type name with a letter more", "r,DataItemInLists,Procedure,1,3,0,L", false},
      {"empty rule name", ",True,,1,1,0,", false},
      {"bad column 5 resets all three", "r,SumListValues,Procedure,3,x,5,L", true,
       RuleType::SumListValues, "Procedure", 1, 1, 0, "L"},
      {"bad column 4 resets all three", "r,SumListValues,Procedure,+,4,5,L", true,
       RuleType::SumListValues, "Procedure", 1, 1, 0, "L"},
      {"bad column 6 resets all three", "r,SumListValues,Procedure,2,4,5 ,L", true,
       RuleType::SumListValues, "Procedure", 1, 1, 0, "L"},
      {"threshold cut to 16 bits", "r,SumListValues,Procedure,1,9,70000,L", true,
       RuleType::SumListValues, "Procedure", 1, 9, 4464, "L"},
      {"threshold cut to a negative", "r,SumListValues,Procedure,1,9,40000,L", true,
       RuleType::SumListValues, "Procedure", 1, 9, -25536, "L"},
      {"signed numbers", "r,SumListValues,Procedure,-2,+9,-3,L", true, RuleType::SumListValues,
       "Procedure", -2, 9, -3, "L"},
      {"empty numbers keep 1, 1, 0", "r,True,,,,,", true, RuleType::True, "", 1, 1, 0},
      {"empty from only", "r,DataItemInList,Procedure,,6,2,L", true, RuleType::DataItemInList,
       "Procedure", 1, 6, 2, "L"},
      {"Default means no list", "r,True,,1,1,0,Default", true, RuleType::True, "", 1, 1, 0},
      {"DGVP types are accepted", "r,NestedDGVPInList,Procedure,1,2,0,L", true,
       RuleType::NestedDGVPInList, "Procedure", 1, 2, 0, "L"},
      {"_CC list extends Diagnosis", "r,DataItemInList,Diagnosis,1,9,0,Diag_CC", true,
       RuleType::DataItemInList, "DiagnosisCC", 1, 9, 0, "Diag_CC"},
      {"_CC needs exactly Diagnosis", "r,DataItemInList,Diagnosisx,1,9,0,Diag_CC", true,
       RuleType::DataItemInList, "Diagnosisx", 1, 9, 0, "Diag_CC"},
      {"Diagnosis without _CC", "r,DataItemInList,Diagnosis,1,9,0,L", true,
       RuleType::DataItemInList, "Diagnosis", 1, 9, 0, "L"},
      {"EpiDur with to 4", "r,SumListValues,EpiDur,1,4,2,L", true, RuleType::SumListValues,
       "EpiDurArray", 1, 4, 2, "L"},
      {"EpiDur rewrite reads column 5 as written", "r,SumListValues,EpiDur,x,4,2,L", true,
       RuleType::SumListValues, "EpiDurArray", 1, 1, 0, "L"},
      {"EpiDur with to 04", "r,SumListValues,EpiDur,1,04,2,L", true, RuleType::SumListValues,
       "EpiDur", 1, 4, 2, "L"},
  };
  for (const RuleCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ReferenceData data;
    TableTexts texts;
    // Both lists must exist, because a stored rule naming an unknown list would raise LoadError
    // instead of reaching the comparisons below.
    texts.codeLists = "L,a,1\nDiag_CC,b,1\n";
    texts.rules = std::string(testCase.record) + "\n";
    ASSERT_EQ(LoadTexts(data, texts), std::nullopt);
    // A record starting with a comma has an empty rule name, so the lookup uses that name;
    // searching for "r" would find nothing even if the record had been stored wrongly.
    const Rule* rule = FindTextPtr(data.rules, testCase.record[0] == ',' ? "" : "r");
    if (!testCase.stored) {
      EXPECT_EQ(rule, nullptr);
      continue;
    }
    ASSERT_NE(rule, nullptr);
    ASSERT_EQ(rule->definitions.size(), 1u);
    const RuleDefinition& definition = rule->definitions[0];
    EXPECT_EQ(definition.type, testCase.type);
    EXPECT_EQ(definition.dataItem, testCase.dataItem);
    // The kind must belong to the data item name after any rewrite, for example to DiagnosisCC and
    // not to the Diagnosis written in the record.
    EXPECT_EQ(definition.dataItemKind, FieldTypeOf(testCase.dataItem));
    EXPECT_EQ(definition.from, testCase.from);
    EXPECT_EQ(definition.to, testCase.to);
    EXPECT_EQ(definition.threshold, testCase.threshold);
    // Compared by address: the definition has to point at the list held by this same
    // ReferenceData, or be null where no list applies.
    EXPECT_EQ(definition.list, testCase.list ? data.findCodeList(testCase.list) : nullptr);
  }
}

// Records of one rule name add definitions to the same rule, even with another rule's record
// between them. Their order is the file order, so the first is DataItemInList and the second
// SumListValues.
TEST(LoadRulesTest, DefinitionsKeepFileOrderAcrossRecords) {
  ReferenceData data;
  TableTexts texts;
  texts.codeLists = "L,a,1\n";
  texts.rules =
      "r,DataItemInList,Procedure,1,1,0,L\n"
      "s,True,,1,1,0,\n"
      "r,SumListValues,Diagnosis,2,2,0,L\n"
      "t,True,,1,1,0\n"  // six fields: ends the table
      "u,True,,1,1,0,\n";
  ASSERT_EQ(LoadTexts(data, texts), std::nullopt);
  const Rule* rule = FindTextPtr(data.rules, "r");
  ASSERT_NE(rule, nullptr);
  ASSERT_EQ(rule->definitions.size(), 2u);
  EXPECT_EQ(rule->definitions[0].type, RuleType::DataItemInList);
  EXPECT_EQ(rule->definitions[1].type, RuleType::SumListValues);
  EXPECT_NE(FindTextPtr(data.rules, "s"), nullptr);
  EXPECT_EQ(FindTextPtr(data.rules, "t"), nullptr);
  EXPECT_EQ(FindTextPtr(data.rules, "u"), nullptr);
}

TEST(LoadRulesTest, MissingListRaisesLoadErrorUnlessTheRecordIsSkipped) {
  {
    ReferenceData data;
    TableTexts texts;
    texts.rules = "r,True,,1,1,0,Nowhere\n";
    // This record would be stored if the load got as far as the code texts, so an empty table
    // below shows that it stopped earlier.
    texts.codeTexts = "HRG6,x,UZ01Z,Text\n";
    EXPECT_EQ(LoadTexts(data, texts), "InputRules - Rule list missing from list database");
    EXPECT_TRUE(data.codeTexts.empty()) << "the load stops at the error";
  }
  // An empty rule name and an unknown type each drop the record before its list is looked up, so
  // the missing list does no harm here.
  for (const char* skipped : {",True,,1,1,0,Nowhere\n", "r,Untrue,,1,1,0,Nowhere\n"}) {
    ReferenceData data;
    TableTexts texts;
    texts.rules = skipped;
    EXPECT_EQ(LoadTexts(data, texts), std::nullopt) << skipped;
  }
}

// Trigger and combination records may only name rules that exist. In the grouping test A and B
// serve as gates and R as the rule of the entries.
constexpr const char* kTriggerRules = "A,True,,1,1,0,\nB,True,,1,1,0,\nR,True,,1,1,0,\n";

// Gives the number of entries in each group, in group order, so one comparison checks both the
// grouping and the sequence. An unknown key gives an empty vector.
std::vector<size_t> GroupSizes(const ReferenceData& data, std::string_view setting,
                               std::string_view kind, std::string_view value) {
  std::vector<size_t> sizes;
  const TriggerGroupList* groups = data.findTriggerValue(setting, kind, value);
  if (!groups) return sizes;
  for (const TriggerGroup& group : *groups) sizes.push_back(group.entries.size());
  return sizes;
}

// The gate is the seventh field. Core X1 has the gates A, A, B, which makes groups of 2 and 1. X2
// has A, B, A and makes three groups: a gate that returns later opens a new group and does not
// join the earlier one, which keeps the file order of the entries.
TEST(LoadTriggersTest, ConsecutiveRowsWithOneGateFormAGroup) {
  ReferenceData data;
  TableTexts texts;
  texts.rules = kTriggerRules;
  // Appended, not assigned: the fixture's text already holds the header, and the loader drops the
  // first record whatever it contains.
  texts.triggers +=
      "Core,OPCS,X1,R,AA01A,,A,\n"
      "EM,OPCS,X1,R,VB01Z,,B,\n"  // another key in between does not matter
      "Core,OPCS,X1,R,AA02A,,A,UZ05\n"
      "Core,OPCS,X1,R,AA03A,,B,\n"
      "Core,OPCS,X2,R,AA04A,,A,\n"
      "Core,OPCS,X2,R,AA05A,,B,\n"
      "Core,OPCS,X2,R,AA06A,,A,\n";
  ASSERT_EQ(LoadTexts(data, texts), std::nullopt);
  EXPECT_EQ(GroupSizes(data, "Core", "OPCS", "X1"), (std::vector<size_t>{2, 1}));
  EXPECT_EQ(GroupSizes(data, "Core", "OPCS", "X2"), (std::vector<size_t>{1, 1, 1}));
  const TriggerGroupList* groups = data.findTriggerValue("Core", "OPCS", "X1");
  ASSERT_NE(groups, nullptr);
  const TriggerGroup& first = (*groups)[0];
  // Gates and rules are pointers into data.rules, so identity is checked and not just an equal
  // name.
  EXPECT_EQ(first.gate, FindTextPtr(data.rules, "A"));
  EXPECT_EQ(first.entries[0].hrg, "AA01A");
  EXPECT_EQ(first.entries[1].hrg, "AA02A");
  EXPECT_EQ(first.entries[1].hrgError, "UZ05");
  EXPECT_EQ(first.entries[1].rule, FindTextPtr(data.rules, "R"));
  EXPECT_EQ((*groups)[1].gate, FindTextPtr(data.rules, "B"));
}

// Combination turns into OPCS under Core, Core3 and URadX, but not under EM or Cor, and only when
// the kind is exactly that word. In the skipped-HRG case the first record names rules that do not
// exist; it must be dropped before they are looked up, or the load would throw. Looking up K2 in
// the two-record cases tells a skipped record from an ended table.
TEST(LoadTriggersTest, RecordRules) {
  const struct {
    const char* name;
    const char* records;  // after the header
    const char* setting;
    const char* kind;
    bool found;
  } cases[] = {
      {"Core combination is OPCS", "Core,Combination,X,R,AA01A,,A,\n", "Core", "OPCS", true},
      {"Core3 combination is OPCS", "Core3,Combination,X,R,AA01A,,A,\n", "Core3", "OPCS", true},
      {"URad combination is OPCS", "URadX,Combination,X,R,AA01A,,A,\n", "URadX", "OPCS", true},
      {"EM combination stays", "EM,Combination,X,R,AA01A,,A,\n", "EM", "Combination", true},
      {"short setting stays", "Cor,Combination,X,R,AA01A,,A,\n", "Cor", "Combination", true},
      {"other kinds stay", "Core,Combinations,X,R,AA01A,,A,\n", "Core", "Combinations", true},
      {"ninth field ignored", "EM,K,X,R,AA01A,,A,,extra\n", "EM", "K", true},
      {"empty HRG skipped before the rule checks", "EM,K,X,Misspelt,,,Nope,\nEM,K2,X,R,A,,A,\n",
       "EM", "K2", true},
      {"seven fields end the table", "EM,K,X,R,AA01A,,A\nEM,K2,X,R,AA01A,,A,\n", "EM", "K2", false},
      {"blank line ends the table", "\nEM,K,X,R,AA01A,,A,\n", "EM", "K", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ReferenceData data;
    TableTexts texts;
    texts.rules = kTriggerRules;
    texts.triggers += testCase.records;
    ASSERT_EQ(LoadTexts(data, texts), std::nullopt);
    EXPECT_EQ(data.findTriggerValue(testCase.setting, testCase.kind, "X") != nullptr,
              testCase.found);
  }
}

// Assignment replaces the fixture's headers here, so the first records are well formed and name a
// known rule. They are missing afterwards only because of their position.
TEST(LoadTriggersTest, HeaderIsNeverARecord) {
  ReferenceData data;
  TableTexts texts;
  texts.rules = kTriggerRules;
  texts.triggers = "EM,K,H,R,AA01A,,A,\nEM,K,X,R,AA02A,,A,\n";
  texts.combinations = "P1,R,P2\nP3,R,P4\n";
  ASSERT_EQ(LoadTexts(data, texts), std::nullopt);
  EXPECT_EQ(data.findTriggerValue("EM", "K", "H"), nullptr);
  EXPECT_NE(data.findTriggerValue("EM", "K", "X"), nullptr);
  EXPECT_EQ(data.combinations.count("P1"), 0u);
  EXPECT_EQ(data.combinations.count("P3"), 1u);
}

TEST(LoadErrorTest, UnknownRulesOfTriggersAndCombinations) {
  // Messages are compared exactly, including the two spaces before the dash in the trigger text.
  // An empty string in a row adds no record to that table, so the error can only come from the
  // other one.
  const struct {
    const char* name;
    const char* triggers;
    const char* combinations;
    const char* message;
  } cases[] = {
      {"trigger rule", "EM,K,X,Nope,AA01A,,A,\n", "", "ImportTriggers  - Rule missing from table"},
      {"trigger gate", "EM,K,X,R,AA01A,,Nope,\n", "", "ImportTriggers  - Rule missing from table"},
      {"combination rule", "", "P1,Nope,P2\n", "ImportCombination - Rule missing from table"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ReferenceData data;
    TableTexts texts;
    texts.rules = kTriggerRules;
    texts.triggers += testCase.triggers;
    texts.combinations += testCase.combinations;
    texts.codeTexts = "HRG6,x,UZ01Z,Text\n";
    EXPECT_EQ(LoadTexts(data, texts), testCase.message);
    EXPECT_TRUE(data.codeTexts.empty()) << "the load stops at the error";
  }
}

// P1 gets Q1 and then Q3, although P2 stands between them. The record with an empty code is
// skipped before its rule is looked up, since the unknown rule Nope would otherwise raise
// LoadError. "P1,A" ends the table, so P3 is lost.
TEST(LoadCombinationsTest, FileOrderPerCodeAndEmptyCodeSkipped) {
  ReferenceData data;
  TableTexts texts;
  texts.rules = kTriggerRules;
  texts.combinations += "P1,A,Q1\n,Nope,Q9\nP2,B,Q2\nP1,B,Q3\nP1,A\nP3,A,Q4\n";
  ASSERT_EQ(LoadTexts(data, texts), std::nullopt);
  const CombinationEntryList* entries = FindTextPtr(data.combinations, "P1");
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].replacementCode, "Q1");
  EXPECT_EQ((*entries)[0].rule, FindTextPtr(data.rules, "A"));
  EXPECT_EQ((*entries)[1].replacementCode, "Q3");
  EXPECT_EQ((*entries)[1].rule, FindTextPtr(data.rules, "B"));
  EXPECT_EQ(data.combinations.count(""), 0u);
  EXPECT_EQ(data.combinations.count("P3"), 0u) << "a two-field record ends the table";
}

// The type must be exactly HRG6, in capitals, and the code must begin with UZ; the lone "U" is too
// short to match. A repeated code takes the later text, so "Second" replaces "First". The
// three-field record for UZ04Z ends the table before UZ05Z.
TEST(LoadCodeTextsTest, OnlyHrg6CodesOfChapterUZ) {
  ReferenceData data;
  TableTexts texts;
  texts.codeTexts =
      "HRG6,x,UZ01Z,First\nHRG6,x,AA01A,Other\nHRG5,x,UZ02Z,Type\nHRG6,x,U,Short\n"
      "hrg6,x,UZ03Z,Case\nHRG6,x,UZ01Z,Second\nHRG6,x,UZ04Z\nHRG6,x,UZ05Z,After\n";
  ASSERT_EQ(LoadTexts(data, texts), std::nullopt);
  ASSERT_EQ(data.codeTexts.size(), 1u);
  EXPECT_EQ(data.codeTexts.begin()->first, "UZ01Z");
  EXPECT_EQ(data.codeTexts.begin()->second, "Second");
}

// Builds one record per table, with `suffix` in the names, so that the contents of two loads can
// be told apart. References stay within one suffix: rule R1 uses list L1, and trigger X1 and
// combination P1 use rule R1. A change to one name has to be made in the records that refer to it
// too.
TableTexts FullTexts(std::string_view suffix) {
  const std::string s(suffix);
  TableTexts texts;
  texts.validationLists = "V" + s + ",1\n";
  texts.codeLists = "L" + s + ",a,1\n";
  texts.rules = "R" + s + ",DataItemInList,Procedure,1,1,0,L" + s + "\n";
  texts.triggers += "EM,K,X" + s + ",R" + s + ",AA01A,,R" + s + ",\n";
  texts.combinations += "P" + s + ",R" + s + ",Q\n";
  texts.codeTexts = "HRG6,x,UZ0" + s + ",Text\n";
  return texts;
}

// Both loads go into the same object. Sizes of 1 show that the records of the first load are gone
// and not merged with the second, and the address checks show that rules and triggers point at the
// new tables.
TEST(ReferenceDataLoadTest, SecondLoadRefillsEveryTable) {
  ReferenceData data;
  bool loaded = false;
  ASSERT_EQ(LoadTexts(data, FullTexts("1"), &loaded), std::nullopt);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(LoadTexts(data, FullTexts("2"), &loaded), std::nullopt);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(data.validationLists.size(), 1u);
  EXPECT_NE(data.findValidationList("V2"), nullptr);
  EXPECT_EQ(data.codeLists.size(), 1u);
  EXPECT_NE(data.findCodeList("L2"), nullptr);
  ASSERT_EQ(data.rules.size(), 1u);
  const RuleDefinition& definition = data.rules.begin()->second.definitions.at(0);
  EXPECT_EQ(definition.list, data.findCodeList("L2"));
  // The rule searches the list of this load through its own copy of the index.
  EXPECT_TRUE(definition.listIndex.bound());
  EXPECT_EQ(FindInRuleList(definition, "a"), FindCode(*data.findCodeList("L2"), "a"));
  EXPECT_EQ(FindInRuleList(definition, "b"), nullptr);
  EXPECT_EQ(data.findTriggerKind("EM", "K")->size(), 1u);
  EXPECT_EQ(data.findTriggerValue("EM", "K", "X2")->at(0).gate, FindTextPtr(data.rules, "R2"));
  EXPECT_EQ(data.combinations.size(), 1u);
  EXPECT_EQ(data.combinations.count("P2"), 1u);
  EXPECT_EQ(data.codeTexts.size(), 1u);
  EXPECT_EQ(data.codeTexts.count("UZ02"), 1u);
}

// A load stopped by LoadError leaves no table that points into one it emptied.
TEST(ReferenceDataLoadTest, LoadErrorLeavesNoDanglingRules) {
  ReferenceData data;
  ASSERT_EQ(LoadTexts(data, FullTexts("1")), std::nullopt);
  TableTexts broken = FullTexts("2");
  // Only the rules are broken, so the load throws after the code lists were replaced and before
  // triggers and combinations are read. Entries left from the first load would point at rules and
  // lists that no longer exist, so all three tables must be empty.
  broken.rules = "R2,True,,1,1,0,Nowhere\n";
  ASSERT_NE(LoadTexts(data, broken), std::nullopt);
  EXPECT_TRUE(data.rules.empty());
  EXPECT_TRUE(data.triggers.empty());
  EXPECT_TRUE(data.combinations.empty());
}

TEST(ReferenceDataLoadTest, EveryFileIsAttemptedAndResultsAnded) {
  // The blocks below share this folder and change its files step by step, so their order matters.
  // Each block loads into a fresh ReferenceData, so nothing found there can come from an earlier
  // one.
  TableFixtureDir dir(FullTexts("1"));
  {
    ReferenceData data;
    EXPECT_TRUE(data.Load(dir.path()));
  }
  {
    ReferenceData data;
    std::string withoutSeparator = dir.path();
    // The folder path is expected to end with its separator. Without it no table file is found,
    // and Load reports that by returning false, not by throwing.
    withoutSeparator.pop_back();
    EXPECT_FALSE(data.Load(withoutSeparator));
    EXPECT_TRUE(data.codeLists.empty());
  }
  {
    ReferenceData data;
    data.tableKey = "";
    std::string problems;
    EXPECT_FALSE(data.Load(dir.path(), &problems)) << "an empty key opens no file";
    EXPECT_EQ(problems, "the table key is empty");
  }
  dir.remove(kCodeTextsFile);
  dir.remove(kValidationListsFile);
#if defined(_WIN32)  // no FIFOs: a folder stands in for the file
  std::filesystem::create_directory(dir.path() + kValidationListsFile);
  const std::string unreadable = "ValidationLists.csv.enc is a directory, not a regular file";
#else
  // Opening a FIFO for reading normally blocks until a writer appears, so the loader has to look
  // at the file type first; otherwise this test would hang instead of failing.
  ASSERT_EQ(::mkfifo((dir.path() + kValidationListsFile).c_str(), 0600), 0);
  const std::string unreadable = "ValidationLists.csv.enc is a FIFO, not a regular file";
#endif
  {
    ReferenceData data;
    std::string problems;
    EXPECT_FALSE(data.Load(dir.path(), &problems));
    // One text collects the problems of both files, joined by "; ". The code list found below was
    // loaded in spite of the unreadable validation lists.
    EXPECT_EQ(problems, unreadable + "; Code.csv.enc is missing");
    EXPECT_NE(data.findCodeList("L1"), nullptr);
  }
  {
    ReferenceData data;
    std::string problems;
    // A missing folder is reported once as a whole, not once for each table file in it.
    EXPECT_FALSE(data.Load(dir.path() + "absent/", &problems));
    EXPECT_EQ(problems, "the folder " + dir.path() + "absent/ is missing");
  }
  // The validation lists become a proper table again, which leaves the code texts as the only
  // missing file. The result is still false, but the other five tables must be filled.
  std::filesystem::remove(dir.path() + kValidationListsFile);
  dir.writeTable(kValidationListsFile, FullTexts("1").validationLists);
  {
    ReferenceData data;
    EXPECT_FALSE(data.Load(dir.path()));
    EXPECT_NE(data.findValidationList("V1"), nullptr);
    EXPECT_NE(data.findCodeList("L1"), nullptr);
    EXPECT_EQ(data.rules.size(), 1u);
    EXPECT_NE(data.findTriggerValue("EM", "K", "X1"), nullptr);
    EXPECT_EQ(data.combinations.size(), 1u);
  }
  // A path that names a directory is not opened: that file fails.
  std::filesystem::create_directory(dir.path() + kCodeTextsFile);
  {
    ReferenceData data;
    EXPECT_FALSE(data.Load(dir.path()));
    EXPECT_EQ(data.combinations.size(), 1u);
  }
}

// A file of zero bytes counts as read, unlike a missing one: its table is empty, Load returns true
// and the other tables are filled as usual.
TEST(ReferenceDataLoadTest, EmptyFileIsAnEmptyTable) {
  TableFixtureDir dir(FullTexts("1"));
  dir.writeRaw(kValidationListsFile, "");
  ReferenceData data;
  EXPECT_TRUE(data.Load(dir.path()));
  EXPECT_TRUE(data.validationLists.empty());
  EXPECT_EQ(data.codeLists.size(), 1u);
}

}  // namespace
}  // namespace hrg
