// Rule evaluation and the trigger search run for every candidate of every
// episode; they must not allocate for records of ordinary size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/findtrigger.h"
#include "refdata/referencedata.h"
#include "refdata/ruleevaluation.h"
#include "support/refdatabuilder.h"

namespace {
// Kept per thread, so an allocation on another thread cannot disturb the difference the test
// takes.
thread_local long allocationCount = 0;
}  // namespace

// Replaces the global allocator, so strings and containers that use the default allocator are
// counted too. A request for zero bytes asks malloc for one, because malloc(0) may return null and
// would then be reported as out of memory.
void* operator new(std::size_t size) {
  ++allocationCount;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// The operator above takes its memory from malloc, so both forms of delete must hand it to free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace hrg {
namespace {

TEST(EvaluationAllocationTest, EvaluationAndSearchAllocateNothing) {
  ReferenceData data;
  testing::RefDataBuilder builder(data);
  builder.qualifiers({{"Y1", 0}}, {{"Z1", 0}, {"Z2", 0}})
      .codes("Nest", {{"A", 1}, {"Z1", 2}, {"Z2", 3}})
      .codes("Values", {{"A", 2}, {"B", 3}, {"Z1", 1}})
      .codes("Quals", {{"Z2", 1}})
      .codes("Absent", {{"W", 1}})
      .rule("Every", RuleType::DataItemInList, "Procedure", 1, 20, 0, "Values")
      .rule("Every", RuleType::NestedDataItemInList, "Procedure", 1, 20, 3, "Nest")
      .rule("Every", RuleType::SumListValues, "Procedure", 1, 20, 5, "Values")
      .rule("Every", RuleType::SumDistinctValues, "Procedure", 1, 20, 6, "Values")
      .rule("Every", RuleType::RelDataItemInList, "Procedure", 1, 1, 0, "Quals")
      .rule("Every", RuleType::NextDataItemInList, "Procedure", 1, 1, 0, "Nest")
      .rule("Every", RuleType::AllDataItemInList, "Procedure", 1, 20, 0, "Quals")
      .rule("Every", RuleType::True)
      .rule("Old", RuleType::AllDataItemInList, "Procedure", 1, 20, 0, "Absent");
  const TriggerGroupList groups = {
      {builder.findRule("Old"), {{"X", "", builder.findRule("Old")}}},
      {builder.findRule("Every"), {{"H", "", builder.findRule("Every")}}}};
  QualifierLists qualifiers;
  ASSERT_TRUE(BuildQualifierLists(qualifiers, data));
  DataRecord record;
  record.arrayItem("Procedure") = {"A", "Z1", "Z2", "B", "A", "Q"};
  record.arrayItem("ProcedureOld") = {"Q"};
  record.item(kItemGateTriggerField) = "Procedure";
  record.item(kItemGateTriggerPos) = "1";
  record.item(kItemDgvp) = "B";
  TriggerMatch match;

  const long before = allocationCount;
  const bool found = FindTrigger(qualifiers, record, groups, match, true);
  const bool holds = EvaluateRule(qualifiers, record, builder.findRule("Every"), false);
  const long allocations = allocationCount - before;

  EXPECT_TRUE(found);
  EXPECT_EQ(match.group, &groups[1]);
  EXPECT_TRUE(holds);
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace hrg
