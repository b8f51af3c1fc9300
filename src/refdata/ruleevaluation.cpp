#include "refdata/ruleevaluation.h"

#include <algorithm>
#include <array>
#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "records/itemnames.h"
#include "records/text.h"
#include "refdata/evaluationobserver.h"

namespace hrg {
namespace {

constexpr std::string_view kOldSuffix = kOldItemSuffix;

// The small sets of one definition's evaluation live on the stack unless a
// record is unusually long.
constexpr size_t kInlineSetSize = 16;
using LevelSet = boost::container::small_vector<int32_t, kInlineSetSize>;
using EntrySet = boost::container::small_vector<const int32_t*, kInlineSetSize>;

bool InList(const RuleDefinition& definition, std::string_view code) {
  return RuleListHas(definition, code);
}

// The elements at 1-based positions from..to inclusive. Positions are counted
// in 64 bits, so any from/to (zero, negative, the 32-bit limits) is safe.
struct RangeScan {
  size_t begin = 0;
  size_t end = 0;
};

RangeScan ScanOf(const RuleDefinition& definition, const StringList& elements) {
  const int64_t size = static_cast<int64_t>(elements.size());
  const int64_t first = std::max<int64_t>(definition.from, 1);
  const int64_t last = std::min<int64_t>(definition.to, size);
  if (first > last) return {};
  return {static_cast<size_t>(first - 1), static_cast<size_t>(last)};
}

// Whether the range scan finds an element in the list. With `dgvp` set, the
// first list member equal to it is passed over once.
bool ScanFindsMember(const RuleDefinition& definition, const StringList& elements,
                     const std::string_view* dgvp) {
  const RangeScan scan = ScanOf(definition, elements);
  bool dgvpPassed = dgvp == nullptr;
  for (size_t i = scan.begin; i < scan.end; ++i) {
    const std::string& element = elements[i];
    if (!InList(definition, element)) continue;
    if (!dgvpPassed && element == *dgvp) {
      dgvpPassed = true;
      continue;
    }
    return true;
  }
  return false;
}

bool AppliesDgvpExclusion(const RuleDefinition& definition, bool excludeDgvp) {
  return excludeDgvp && definition.dataItem.starts_with(kItemProcedure);
}

bool ArrayInList(const RuleDefinition& definition, const StringList& elements, RecordReads& reads,
                 bool excludeDgvp) {
  if (!AppliesDgvpExclusion(definition, excludeDgvp)) {
    return ScanFindsMember(definition, elements, nullptr);
  }
  const std::string_view dgvp = reads.dgvp();
  return ScanFindsMember(definition, elements, &dgvp);
}

bool DataItemInList(const RuleDefinition& definition, RecordReads& reads, bool excludeDgvp) {
  const DataRecord& record = reads.record();
  switch (definition.dataItemKind) {
    case FieldType::String: {
      const std::string* value = record.findItem(definition.dataItem);
      return value != nullptr && InList(definition, *value);
    }
    case FieldType::StringArray: {
      const StringList* elements = record.findArrayItem(definition.dataItem);
      return elements != nullptr && ArrayInList(definition, *elements, reads, excludeDgvp);
    }
    case FieldType::None:
      break;
  }
  return false;
}

bool Contains(const LevelSet& levels, int32_t level) {
  return std::find(levels.begin(), levels.end(), level) != levels.end();
}

void AddLevel(LevelSet& levels, int32_t level) {
  if (!Contains(levels, level)) levels.push_back(level);
}

// A main code (value 1 in the list) followed by qualifier codes whose values
// are further levels; holds once the chain covers `threshold` distinct levels.
// The DGVP form keeps the levels when a chain is broken by another code and
// passes over the first element equal to "DGVP" that reaches the main check.
bool NestedChainSearch(const RuleDefinition& definition, const StringList& elements,
                       const QualifierLists& qualifiers, const std::string_view* dgvp) {
  const int64_t threshold = definition.threshold;
  LevelSet levels;
  bool inChain = false;
  bool dgvpPending = dgvp != nullptr;
  int64_t position = 0;
  for (const std::string& element : elements) {
    ++position;
    if (position < definition.from) continue;
    if (position > definition.to) return false;
    bool mainCheck = !inChain;
    if (inChain) {
      if (!element.empty() && !qualifiers.IsQualifier(element)) {
        if (dgvp == nullptr) levels.clear();
        inChain = false;
        mainCheck = true;
      } else if (const int32_t* level = FindInRuleList(definition, element);
                 level && *level <= threshold) {
        if (Contains(levels, *level)) {
          levels.clear();
          inChain = false;
          mainCheck = true;
        } else {
          levels.push_back(*level);
        }
      }
    }
    if (mainCheck) {
      if (dgvpPending && element == *dgvp) {
        dgvpPending = false;
        continue;
      }
      const int32_t* level = FindInRuleList(definition, element);
      if (level && *level == 1) {
        AddLevel(levels, 1);
        inChain = true;
      }
    }
    if (static_cast<int64_t>(levels.size()) >= threshold) return true;
  }
  return false;
}

bool NestedDataItemInList(const RuleDefinition& definition, const QualifierLists& qualifiers,
                          RecordReads& reads, bool excludeDgvp) {
  const StringList* elements = reads.record().findArrayItem(definition.dataItem);
  if (elements == nullptr) return false;
  if (!excludeDgvp) return NestedChainSearch(definition, *elements, qualifiers, nullptr);
  const std::string_view dgvp = reads.dgvp();
  return NestedChainSearch(definition, *elements, qualifiers, &dgvp);
}

bool SumListValues(const RuleDefinition& definition, const DataRecord& record) {
  const StringList* elements = record.findArrayItem(definition.dataItem);
  if (elements == nullptr) return false;
  const RangeScan scan = ScanOf(definition, *elements);
  int64_t sum = 0;
  for (size_t i = scan.begin; i < scan.end; ++i) {
    if (const int32_t* value = FindInRuleList(definition, (*elements)[i])) sum += *value;
  }
  return sum >= definition.threshold;
}

bool SumDistinctValues(const RuleDefinition& definition, const DataRecord& record) {
  const StringList* elements = record.findArrayItem(definition.dataItem);
  if (elements == nullptr) return false;
  const RangeScan scan = ScanOf(definition, *elements);
  // Codes outside the list add nothing, so only list members are collected,
  // each as its list entry: two elements are the same code exactly when the
  // list finds the same entry for them, so a code repeated counts once.
  EntrySet entries;
  for (size_t i = scan.begin; i < scan.end; ++i) {
    if (const int32_t* value = FindInRuleList(definition, (*elements)[i])) entries.push_back(value);
  }
  std::sort(entries.begin(), entries.end(), std::less<const int32_t*>());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  int64_t sum = 0;
  for (const int32_t* value : entries) sum += *value;
  return sum >= definition.threshold;
}

// The index of the triggering element when the gate items name this
// definition's array: "GateTriggerField" must equal dataItem and
// "GateTriggerPos" must be a decimal number that indexes the array. The items
// may come from the request or be left over from another search, so anything
// else (missing, not a number, negative, beyond the array) gives no position.
std::optional<size_t> GatePosition(const RuleDefinition& definition, RecordReads& reads,
                                   const StringList& elements) {
  const std::string* field = reads.gateField();
  if (field == nullptr || *field != definition.dataItem) return std::nullopt;
  const std::optional<int32_t> position = reads.gatePosition();
  if (!position || *position < 0) return std::nullopt;
  if (static_cast<size_t>(*position) >= elements.size()) return std::nullopt;
  return static_cast<size_t>(*position);
}

const StringList* GatedArray(const RuleDefinition& definition, const DataRecord& record) {
  if (definition.dataItemKind != FieldType::StringArray) return nullptr;
  return record.findArrayItem(definition.dataItem);
}

bool RelDataItemInList(const RuleDefinition& definition, const QualifierLists& qualifiers,
                       RecordReads& reads) {
  const StringList* elements = GatedArray(definition, reads.record());
  if (elements == nullptr) return false;
  const std::optional<size_t> gate = GatePosition(definition, reads, *elements);
  if (!gate) return false;
  for (size_t i = *gate + 1; i < elements->size(); ++i) {
    const std::string& element = (*elements)[i];
    if (!element.empty() && !qualifiers.IsQualifier(element)) return false;
    if (InList(definition, element)) return true;
  }
  return false;
}

bool NextDataItemInList(const RuleDefinition& definition, RecordReads& reads) {
  const StringList* elements = GatedArray(definition, reads.record());
  if (elements == nullptr) return false;
  const std::optional<size_t> gate = GatePosition(definition, reads, *elements);
  if (!gate) return false;
  const size_t next = *gate + 1;
  return next < elements->size() && InList(definition, (*elements)[next]);
}

// The array item dataItem + "Old" (the array before codes were blanked).
const StringList* FindOldArray(const std::string& dataItem, const DataRecord& record) {
  std::array<char, 64> buffer;
  if (dataItem.size() + kOldSuffix.size() > buffer.size()) {
    return record.findArrayItem(dataItem + std::string(kOldSuffix));
  }
  std::copy(dataItem.begin(), dataItem.end(), buffer.begin());
  std::copy(kOldSuffix.begin(), kOldSuffix.end(), buffer.begin() + dataItem.size());
  return record.findArrayItem(std::string_view(buffer.data(), dataItem.size() + kOldSuffix.size()));
}

bool AllDataItemInList(const RuleDefinition& definition, RecordReads& reads, bool excludeDgvp) {
  if (definition.dataItemKind != FieldType::StringArray) {
    return DataItemInList(definition, reads, excludeDgvp);
  }
  const StringList* elements = reads.record().findArrayItem(definition.dataItem);
  if (elements == nullptr) return false;
  if (ArrayInList(definition, *elements, reads, excludeDgvp)) return true;
  const StringList* old = FindOldArray(definition.dataItem, reads.record());
  return old != nullptr && ArrayInList(definition, *old, reads, excludeDgvp);
}

bool ReadsList(RuleType type) {
  return type != RuleType::True && type != RuleType::DGVPInList &&
         type != RuleType::NestedDGVPInList;
}

bool EvaluateDefinition(const RuleDefinition& definition, const QualifierLists& qualifiers,
                        RecordReads& reads, bool excludeDgvp) {
  const DataRecord& record = reads.record();
  // A definition of a type that reads a list but was given none cannot find
  // anything, so it fails rather than letting the rule hold on nothing.
  if (ReadsList(definition.type) && definition.list == nullptr) return false;
  switch (definition.type) {
    case RuleType::DataItemInList:
      return DataItemInList(definition, reads, excludeDgvp);
    case RuleType::NestedDataItemInList:
      return NestedDataItemInList(definition, qualifiers, reads, excludeDgvp);
    case RuleType::True:
      return true;
    case RuleType::SumListValues:
      return SumListValues(definition, record);
    case RuleType::SumDistinctValues:
      return SumDistinctValues(definition, record);
    case RuleType::RelDataItemInList:
      return RelDataItemInList(definition, qualifiers, reads);
    case RuleType::AllDataItemInList:
      return AllDataItemInList(definition, reads, excludeDgvp);
    case RuleType::NextDataItemInList:
      return NextDataItemInList(definition, reads);
    case RuleType::DGVPInList:
    case RuleType::NestedDGVPInList:
      // These types are accepted by the rule file but carry no defined test
      // (the caller's excludeDgvp flag selects the DGVP behaviour instead).
      // A condition without a meaning never holds, so it cannot make a
      // trigger match by accident.
      return false;
  }
  return false;
}

// What one definition needs of a record (see ListedCodeNeed); each case
// follows the test of the same type above.
ListedCodeNeed NeedOfDefinition(const RuleDefinition& definition) {
  using Kind = ListedCodeNeed::Kind;
  const ListedCodeNeed never{.kind = Kind::Never};
  auto listed = [&definition](bool array, bool alsoOld = false) {
    return ListedCodeNeed{Kind::ListedCode, &definition, array, alsoOld};
  };
  if (ReadsList(definition.type) && definition.list == nullptr) return never;
  const bool isArray = definition.dataItemKind == FieldType::StringArray;
  const bool isString = definition.dataItemKind == FieldType::String;
  switch (definition.type) {
    case RuleType::DataItemInList:
      // A text in the list, or an element in range that is (the DGVP
      // exclusion only passes over one).
      if (isString) return listed(false);
      return isArray ? listed(true) : never;
    case RuleType::AllDataItemInList:
      if (isArray) return listed(true, true);
      if (isString) return listed(false);
      return never;
    case RuleType::NestedDataItemInList:
      // A level counts only once its code is found in the list; with a
      // threshold below one the first element in range decides alone.
      return definition.threshold >= 1 ? listed(true) : ListedCodeNeed{};
    case RuleType::SumListValues:
    case RuleType::SumDistinctValues:
      // Codes outside the list add nothing, so a sum of at least one needs one.
      return definition.threshold >= 1 ? listed(true) : ListedCodeNeed{};
    case RuleType::RelDataItemInList:
    case RuleType::NextDataItemInList:
      return isArray ? listed(true) : never;
    case RuleType::DGVPInList:
    case RuleType::NestedDGVPInList:
      return never;
    case RuleType::True:
      break;
  }
  return {};
}

}  // namespace

// Items are only looked up, never created: an item that evaluation created
// would appear in the response although no grouping step set it.
std::string_view RecordReads::dgvp() {
  if (!dgvpRead_) {
    dgvp_ = record_.itemOrEmpty(kItemDgvp);
    dgvpRead_ = true;
  }
  return dgvp_;
}

void RecordReads::ReadGate() {
  gateRead_ = true;
  gateField_ = record_.findItem(kItemGateTriggerField);
  if (gateField_ == nullptr) return;
  if (const std::string* text = record_.findItem(kItemGateTriggerPos)) {
    gatePosition_ = ParseStrictInt32(*text);
  }
}

bool EvaluateRule(const QualifierLists& qualifiers, DataRecord& record, const Rule* rule,
                  bool excludeDgvp, EvaluationObserver* observer) {
  RecordReads reads(record);
  return EvaluateRule(qualifiers, reads, rule, excludeDgvp, observer);
}

bool EvaluateRule(const QualifierLists& qualifiers, RecordReads& reads, const Rule* rule,
                  bool excludeDgvp, EvaluationObserver* observer) {
  if (rule == nullptr) {
    if (observer) observer->OnRule(nullptr, false);
    return false;
  }
  bool result = true;
  for (const RuleDefinition& definition : rule->definitions) {
    const bool holds = EvaluateDefinition(definition, qualifiers, reads, excludeDgvp);
    if (observer) observer->OnDefinition(*rule, definition, holds);
    if (!holds) {
      result = false;
      break;
    }
  }
  if (observer) observer->OnRule(rule, result);
  return result;
}

ListedCodeNeed NeedOfRule(const Rule* rule) {
  using Kind = ListedCodeNeed::Kind;
  if (rule == nullptr) return ListedCodeNeed{.kind = Kind::Never};
  ListedCodeNeed chosen;
  for (const RuleDefinition& definition : rule->definitions) {
    const ListedCodeNeed need = NeedOfDefinition(definition);
    if (need.kind == Kind::Never) return need;
    if (need.kind != Kind::ListedCode) continue;
    if (chosen.kind == Kind::Unknown || (need.array && !chosen.array)) chosen = need;
  }
  return chosen;
}

}  // namespace hrg
