// Rule evaluation and the trigger search over generated rules and records:
// every rule type, any item, list and array positions (negative, reversed,
// far beyond the arrays), and gate items holding anything.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/findtrigger.h"
#include "records/datarecord.h"
#include "records/fieldcatalogue.h"
#include "refdata/codelists.h"
#include "refdata/ruleevaluation.h"
#include "refdata/rules.h"
#include "refdata/triggers.h"

namespace {

// One vocabulary serves rule definitions, record fields and the gate's trigger field, so that
// generated rules often name an item the record really holds.
const std::vector<std::string> kItems = {
    "Diagnosis", "DiagnosisCC", "Procedure", "ProcedureOld", "Age", "EpiDur", "EpiDurArray",
    "Invest",    "Treat",       "HRG",       "SEX",          "",    "X"};
// Overlaps the codes in Tables so that lookups can hit. 2147483648 is one more than a signed
// 32-bit integer holds, and the last entry joins an approach code to a site code.
const std::vector<std::string> kCodes = {"I219", "S720", "Y531", "Z942",       "W371",    "",
                                         "0",    "45",   "-1",   "2147483648", "Y531Z942"};
const std::vector<std::string> kPositions = {
    "0", "1", "2", "-1", "30", "2147483647", "99999999999999", "x", "", " 1"};
constexpr int kMaxRules = 6;
constexpr int kMaxDefinitions = 4;
constexpr int kMaxElements = 24;

// Traps in every build, unlike assert, so the fuzzer records a broken expectation as a crash.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The list must not be empty: size() - 1 would wrap round to the largest size_t.
const std::string& Pick(FuzzedDataProvider& input, const std::vector<std::string>& from) {
  return from[input.ConsumeIntegralInRange<size_t>(0, from.size() - 1)];
}

std::string Text(FuzzedDataProvider& input, const std::vector<std::string>& vocabulary) {
  return input.ConsumeBool() ? Pick(input, vocabulary) : input.ConsumeRandomLengthString(12);
}

// Half the draws fall in -2 to 26, in or just outside arrays of at most 24 elements; the rest span
// all 32-bit values, which would seldom land near an array.
int32_t Position(FuzzedDataProvider& input) {
  return input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-2, kMaxElements + 2)
                             : input.ConsumeIntegral<int32_t>();
}

// Holds pointers into itself: qualifiers.lists points at approach and site, so a copy would still
// refer to the original's lists.
struct Tables {
  hrg::CodeList diagnoses, approach, site;
  hrg::QualifierLists qualifiers;
  std::vector<hrg::Rule> rules;

  Tables() {
    diagnoses = {{"I219", 1}, {"S720", 2}, {"45", 3}, {"W371", 5}, {"", -1}};
    approach = {{"Y531", 1}};
    site = {{"Z942", 2}};
    qualifiers.lists = {&approach, &site};
  }

  // One of the four outcomes is null, so definitions without a list are evaluated too.
  const hrg::CodeList* List(FuzzedDataProvider& input) const {
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 0:
        return &diagnoses;
      case 1:
        return &approach;
      case 2:
        return &site;
      default:
        return nullptr;
    }
  }
};

// A rule may come out with no definitions at all.
hrg::Rule GenerateRule(FuzzedDataProvider& input, const Tables& tables) {
  hrg::Rule rule;
  const int count = input.ConsumeIntegralInRange(0, kMaxDefinitions);
  for (int i = 0; i < count; ++i) {
    hrg::RuleDefinition definition;
    definition.type = static_cast<hrg::RuleType>(input.ConsumeIntegralInRange(0, 9));
    definition.dataItem = Pick(input, kItems);
    definition.list = tables.List(input);
    definition.from = Position(input);
    definition.to = Position(input);
    definition.threshold = input.ConsumeIntegral<int16_t>();
    // Derived from the item's name, so dataItem must be set before this.
    definition.dataItemKind = hrg::FieldTypeOf(definition.dataItem);
    rule.definitions.push_back(std::move(definition));
  }
  return rule;
}

// The single value and the array of a name are drawn independently: a record may hold both, either
// or neither, and an array may be present but empty.
void FillRecord(FuzzedDataProvider& input, hrg::DataRecord& record) {
  for (const std::string& name : kItems) {
    if (input.ConsumeBool()) record.item(name) = Text(input, kCodes);
    if (!input.ConsumeBool()) continue;
    hrg::StringList& list = record.arrayItem(name);
    const int count = input.ConsumeIntegralInRange(0, kMaxElements);
    for (int i = 0; i < count; ++i) list.push_back(Text(input, kCodes));
  }
  if (input.ConsumeBool()) record.item(hrg::kItemGateTriggerField) = Text(input, kItems);
  if (input.ConsumeBool()) record.item(hrg::kItemGateTriggerPos) = Text(input, kPositions);
  if (input.ConsumeBool()) record.item(hrg::kItemDgvp) = Text(input, kCodes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Tables tables;
  const int ruleCount = input.ConsumeIntegralInRange(1, kMaxRules);
  // All rules are in place before any address is taken below; a later push_back could move them
  // and leave gates and entries dangling.
  for (int i = 0; i < ruleCount; ++i) tables.rules.push_back(GenerateRule(input, tables));
  hrg::DataRecord record;
  FillRecord(input, record);

  const bool excludeDgvp = input.ConsumeBool();
  for (const hrg::Rule& rule : tables.rules) {
    // The result is ignored, as any answer is acceptable for a random rule; only a crash or a
    // sanitizer report counts.
    hrg::EvaluateRule(tables.qualifiers, record, &rule, excludeDgvp);
  }
  Check(!hrg::EvaluateRule(tables.qualifiers, record, nullptr, excludeDgvp));

  // Groups whose gates and entries are the generated rules.
  hrg::TriggerGroupList groups;
  for (int groupCount = input.ConsumeIntegralInRange(0, 3); groupCount > 0; --groupCount) {
    hrg::TriggerGroup group;
    // ruleCount is at least 1, so the range is valid. Gates and entries may share one rule.
    group.gate = &tables.rules[input.ConsumeIntegralInRange(0, ruleCount - 1)];
    const int entries = input.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < entries; ++i) {
      group.entries.push_back(
          {Pick(input, kCodes), "", &tables.rules[input.ConsumeIntegralInRange(0, ruleCount - 1)]});
    }
    groups.push_back(std::move(group));
  }
  hrg::TriggerMatch match;
  const bool found = hrg::FindTrigger(tables.qualifiers, record, groups, match, excludeDgvp);
  // A hit must set both pointers, and a miss must leave at least one of them null.
  Check(found == (match.group != nullptr && match.entry != nullptr));
  if (found) {
    bool inGroup = false;
    // Compares addresses, not contents: the match must point at an element of the group's own
    // entries, so a copy or an entry of another group fails.
    for (const hrg::TriggerEntry& entry : match.group->entries) inGroup |= &entry == match.entry;
    Check(inGroup);
  }
  return 0;
}
