#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
};

// The definitions of one rule, in file order. The first is held in place and
// the others on the heap: most rules have one definition, and a rule is
// reached through a pointer from a trigger or a combination, so its first
// test then starts on the line the pointer leads to instead of after a
// second, dependent load of a separate array.
class RuleDefinitionList {
 public:
  template <typename List, typename Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = RuleDefinition;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iterator() = default;
    Iterator(List* list, size_t index) : list_(list), index_(index) {}
    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

   private:
    List* list_ = nullptr;
    size_t index_ = 0;
  };
  using value_type = RuleDefinition;
  using iterator = Iterator<RuleDefinitionList, RuleDefinition>;
  using const_iterator = Iterator<const RuleDefinitionList, const RuleDefinition>;

  RuleDefinitionList() = default;
  RuleDefinitionList(std::initializer_list<RuleDefinition> definitions) {
    for (const RuleDefinition& definition : definitions) push_back(definition);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  RuleDefinition& operator[](size_t index) { return index == 0 ? first_ : rest_[index - 1]; }
  const RuleDefinition& operator[](size_t index) const {
    return index == 0 ? first_ : rest_[index - 1];
  }
  const RuleDefinition& at(size_t index) const {
    if (index >= size_) throw std::out_of_range("rule definition");
    return (*this)[index];
  }
  void push_back(RuleDefinition definition) {
    if (size_ == 0) {
      first_ = std::move(definition);
    } else {
      rest_.push_back(std::move(definition));
    }
    ++size_;
  }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

 private:
  RuleDefinition first_;  // meaningful when size_ > 0
  size_t size_ = 0;
  std::vector<RuleDefinition> rest_;
};

// A rule holds when all of its definitions hold, tested in file order. Rules
// start on a cache line of their own (see RuleDefinitionList).
struct alignas(64) Rule {
  RuleDefinitionList definitions;
};

using Rules = TextMap<Rule>;

}  // namespace hrg
