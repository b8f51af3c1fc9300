#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "records/errorcatalogue.h"

namespace hrg {

using StringList = std::vector<std::string>;

// Orders item names as std::less<> does (byte-wise, unsigned, shorter prefix
// first) and accepts std::string_view keys, but compares inline: item names
// are short and mostly differ in their first bytes, where a library memcmp
// call per tree node costs more than the comparison itself.
struct ItemNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
      const unsigned char left = static_cast<unsigned char>(a[i]);
      const unsigned char right = static_cast<unsigned char>(b[i]);
      if (left != right) return left < right;
    }
    return a.size() < b.size();
  }
};

// A bag of named text items, a result flag and the errors filed against it.
//
// Two ways to reach an item, deliberately named apart:
//   item(name) / arrayItem(name)         access: creates the item (empty) when absent;
//   findItem(name) / findArrayItem(name) lookup: never creates, returns null when absent.
// An item that exists is written to the response when its name is an output
// field, even if it is empty, so code that only wants to look must use lookup.
class DataRecord {
 public:
  using ItemMap = std::map<std::string, std::string, ItemNameLess>;
  using ArrayItemMap = std::map<std::string, StringList, ItemNameLess>;

  bool success = false;
  std::vector<ErrorEntry> errors;
  ItemMap items;
  ArrayItemMap arrayItems;

  // Access: the item's value, created empty when absent.
  std::string& item(std::string_view name);
  StringList& arrayItem(std::string_view name);

  // Lookup: the item's value, or null when absent.
  const std::string* findItem(std::string_view name) const;
  std::string* findItem(std::string_view name);
  const StringList* findArrayItem(std::string_view name) const;
  StringList* findArrayItem(std::string_view name);

  // Lookup that treats an absent item as empty.
  std::string_view itemOrEmpty(std::string_view name) const;

  // Insert: sets the item only when the record lacks it; returns whether it did.
  bool insertItem(std::string_view name, std::string_view value);
  bool insertArrayItem(std::string_view name, const StringList& value);

  void addError(const ErrorEntry& error) { errors.push_back(error); }
};

// One episode of a spell; a DataRecord that adds nothing.
class Episode : public DataRecord {};

// The whole case: the spell-level record plus its episodes.
//
// outputRecord points at the record whose items are the spell-level output:
// the spell itself (the default), one of its episodes, or null. It and the
// entries of procedureEpisodes never own and must point into this Spell.
// Pointers to episodes stay valid while `episodes` is not resized; only the
// request reader adds episodes, after reserving room for all of them.
class Spell : public DataRecord {
 public:
  Spell() = default;
  // outputRecord may point at the spell itself: a copy would point at the original.
  Spell(const Spell&) = delete;
  Spell& operator=(const Spell&) = delete;

  DataRecord* outputRecord = this;
  std::vector<Episode> episodes;
  std::vector<Episode*> procedureEpisodes;
};

}  // namespace hrg
