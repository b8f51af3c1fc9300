#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/inlinefirstlist.h"
#include "records/fieldcatalogue.h"
#include "refdata/codelists.h"

namespace hrg {

class DataRecord;

// Type names of the rule file, matched without regard to letter case.
enum class RuleType : int32_t {
  DataItemInList = 0,
  NestedDataItemInList = 1,
  DGVPInList = 2,
  NestedDGVPInList = 3,
  True = 4,
  SumListValues = 5,
  SumDistinctValues = 6,
  RelDataItemInList = 7,
  AllDataItemInList = 8,
  NextDataItemInList = 9,
};

// The names of the rule types as the rule file writes them, in value order.
inline constexpr std::array<std::string_view, 10> kRuleTypeNames = {"DataItemInList",
                                                                    "NestedDataItemInList",
                                                                    "DGVPInList",
                                                                    "NestedDGVPInList",
                                                                    "True",
                                                                    "SumListValues",
                                                                    "SumDistinctValues",
                                                                    "RelDataItemInList",
                                                                    "AllDataItemInList",
                                                                    "NextDataItemInList"};

// The fields an evaluation reads first come first, so that with the name's
// length and pointer they share the cache line where the definition starts.
struct RuleDefinition {
  RuleType type = RuleType::True;
  FieldType dataItemKind = FieldType::None;  // kind of dataItem, taken at load
  int32_t from = 1;                          // first array position examined, 1-based
  int32_t to = 1;                            // last array position examined, inclusive
  int16_t threshold = 0;
  const CodeList* list = nullptr;  // null: the definition has no list
  std::string dataItem;
  // The list's search index, held here so that evaluation reads the list
  // without first loading the list object; bound by SealRuleLists once every
  // list is complete, unbound (the list is searched directly) until then.
  CodeList::SearchIndex listIndex;
};

// The definitions of one rule, in file order; the first is held in place
// (see InlineFirstList).
using RuleDefinitionList = InlineFirstList<RuleDefinition>;

// A rule holds when all of its definitions hold, tested in file order. A
// rule starts a cache line, where its first definition then begins.
struct alignas(64) Rule {
  RuleDefinitionList definitions;
};

using Rules = TextMap<Rule>;

// The entry of `code` in the definition's list, or null: through the list's
// search index when it is bound, otherwise through the list itself.
inline const int32_t* FindInRuleList(const RuleDefinition& definition, std::string_view code) {
  if (definition.listIndex.bound()) {
    const auto* entry = definition.listIndex.findEntry(code);
    return entry == nullptr ? nullptr : &entry->second;
  }
  return definition.list == nullptr ? nullptr : FindCode(*definition.list, code);
}

// Whether `code` is in the definition's list: FindInRuleList(...) != nullptr,
// for less when the value is not needed (SearchIndex::contains).
inline bool RuleListHas(const RuleDefinition& definition, std::string_view code) {
  if (definition.listIndex.bound()) return definition.listIndex.contains(code);
  return definition.list != nullptr && definition.list->contains(code);
}

// Binds every definition's search index to its list (`seal`), or unbinds
// them all. Bound, the lists must not change (a later addition could move an
// index the definitions hold): ReferenceData::Load unbinds them before it
// reads the files and binds them once all tables are read.
inline void SealRuleLists(Rules& rules, bool seal = true) {
  for (auto& [name, rule] : rules) {
    for (RuleDefinition& definition : rule.definitions) {
      definition.listIndex = !seal || definition.list == nullptr ? CodeList::SearchIndex()
                                                                 : definition.list->searchIndex();
    }
  }
}

}  // namespace hrg
