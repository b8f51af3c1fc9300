/*
 * Checks that a trigger search reports its steps to an observer in the order it takes them. A
 * recorder turns each callback into a line of text, and the test runs one search over two groups
 * with the recorder attached, then compares the whole trace. Results arrive from the inside out:
 * definitions first, then their rule, then the gate or entry that used the rule.
 */
#include "refdata/evaluationobserver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/findtrigger.h"
#include "refdata/referencedata.h"
#include "support/refdatabuilder.h"

namespace hrg {
namespace {

// Writes every callback as one line, naming rules through `names`.
class TraceRecorder : public EvaluationObserver {
 public:
  explicit TraceRecorder(std::map<const Rule*, std::string> names) : names_(std::move(names)) {}

  void OnTriggerSearch(const TriggerGroupList& groups) override {
    trace.push_back("search " + std::to_string(groups.size()));
  }
  void OnGate(const TriggerGroup& group, size_t groupIndex, bool holds) override {
    trace.push_back("gate " + std::to_string(groupIndex) + " " + names_[group.gate] + " " +
                    Outcome(holds));
  }
  void OnEntry(const TriggerGroup&, const TriggerEntry& entry, bool holds) override {
    trace.push_back("entry " + entry.hrg + " " + Outcome(holds));
  }
  // A search without a match passes a null entry, which is written as "none".
  void OnTriggerResult(const TriggerGroup*, const TriggerEntry* entry) override {
    trace.push_back("result " + (entry ? entry->hrg : std::string("none")));
  }
  void OnDefinition(const Rule& rule, const RuleDefinition& definition, bool holds) override {
    trace.push_back("definition " + names_[&rule] + " " + definition.dataItem + " " +
                    Outcome(holds));
  }
  // A null rule is written as "null" without a lookup, which keeps it apart from a rule that has
  // no name in the map.
  void OnRule(const Rule* rule, bool holds) override {
    trace.push_back("rule " + (rule ? names_[rule] : std::string("null")) + " " + Outcome(holds));
  }

  std::vector<std::string> trace;

 private:
  static std::string Outcome(bool holds) { return holds ? "holds" : "fails"; }
  // Keyed by address, so the rules must stay in place while the recorder is used. Lookup with []
  // adds a blank name for an unknown rule, which is why the map is not const.
  std::map<const Rule*, std::string> names_;
};

TEST(EvaluationObserverTest, TriggerSearchReportsEveryStepInOrder) {
  ReferenceData data;
  testing::RefDataBuilder builder(data);
  builder.qualifiers({}, {})
      .codes("Yes", {{"1", 1}})
      .trueRule("Open")
      .rule("Closed", RuleType::DataItemInList, "SEX", 1, 1, 0, "Yes")
      .rule("Pair", RuleType::DataItemInList, "Procedure", 1, 9, 0, "Yes")
      .rule("Pair", RuleType::DataItemInList, "SEX", 1, 1, 0, "Yes");
  std::map<const Rule*, std::string> names;
  // The addresses are taken once the builder has added its last rule.
  for (const char* name : {"Open", "Closed", "Pair"}) names[builder.findRule(name)] = name;
  const TriggerGroupList groups = {
      {builder.findRule("Closed"), {{"AA", "", builder.findRule("Open")}}},
      {builder.findRule("Open"),
       {{"BB", "", builder.findRule("Pair")}, {"CC", "", builder.findRule("Open")}}},
  };
  QualifierLists qualifiers;
  ASSERT_TRUE(BuildQualifierLists(qualifiers, data));
  DataRecord record;
  // SEX stays unset, so "Closed" fails, and "Pair" fails on its second definition after its first
  // one holds.
  record.arrayItem("Procedure") = {"1"};
  TraceRecorder recorder(names);
  TriggerMatch match;
  ASSERT_TRUE(FindTrigger(qualifiers, record, groups, match, false, &recorder));
  EXPECT_EQ(match.entry, &groups[1].entries[1]);
  // AA does not appear, because its gate fails and its rule is not evaluated. "Open" is reported
  // twice, once as the gate and once for CC, since each use evaluates the rule again. The double
  // space after "Open" is the definition's blank data item.
  const std::vector<std::string> expected = {
      "search 2",
      "definition Closed SEX fails",
      "rule Closed fails",
      "gate 0 Closed fails",
      "definition Open  holds",
      "rule Open holds",
      "gate 1 Open holds",
      "definition Pair Procedure holds",
      "definition Pair SEX fails",
      "rule Pair fails",
      "entry BB fails",
      "definition Open  holds",
      "rule Open holds",
      "entry CC holds",
      "result CC",
  };
  EXPECT_EQ(recorder.trace, expected);
}

}  // namespace
}  // namespace hrg
