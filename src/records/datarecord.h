#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform.h"
#include "records/errorcatalogue.h"
#include "records/itemstore.h"

namespace hrg {

using StringList = std::vector<std::string>;

// A bag of named text items, a result flag and the errors filed against it.
//
// Two ways to reach an item, deliberately named apart:
//   item(name) / arrayItem(name)         access: creates the item (empty) when absent;
//   findItem(name) / findArrayItem(name) lookup: never creates, returns null when absent.
// An item that exists is written to the response when its name is an output
// field, even if it is empty, so code that only wants to look must use lookup.
//
// A reference or pointer to a value stays valid until the item is erased or
// the record destroyed, however many items are created meanwhile; a moved
// record takes its values along, a copy is deep.
class DataRecord {
 public:
  bool success = false;
  std::vector<ErrorEntry> errors;

  // The digest of a name, and for the names a record keeps in fixed places
  // (records/knownitems.h) the place itself, are computed inline, so that for
  // the constant names most callers pass the compiler computes them: such an
  // item is one load away. The search for any other name is out of line.

  // Access: the item's value, created empty when absent.
  HRG_ALWAYS_INLINE std::string& item(std::string_view name) {
    return items_.access(name, Digest(name));
  }
  HRG_ALWAYS_INLINE StringList& arrayItem(std::string_view name) {
    return arrayItems_.access(name, Digest(name));
  }

  // Lookup: the item's value, or null when absent.
  HRG_ALWAYS_INLINE const std::string* findItem(std::string_view name) const {
    return items_.find(name, Digest(name));
  }
  HRG_ALWAYS_INLINE std::string* findItem(std::string_view name) {
    return items_.find(name, Digest(name));
  }
  HRG_ALWAYS_INLINE const StringList* findArrayItem(std::string_view name) const {
    return arrayItems_.find(name, Digest(name));
  }
  HRG_ALWAYS_INLINE StringList* findArrayItem(std::string_view name) {
    return arrayItems_.find(name, Digest(name));
  }

  // The same searches for a name known only at run time (a table's field
  // name) and searched in record after record: its digest, DigestOf(name),
  // is computed once by the caller. `digest` must be DigestOf(name).
  static constexpr uint64_t DigestOf(std::string_view name) { return Digest(name); }
  HRG_ALWAYS_INLINE std::string& item(std::string_view name, uint64_t digest) {
    return items_.access(name, digest);
  }
  HRG_ALWAYS_INLINE StringList& arrayItem(std::string_view name, uint64_t digest) {
    return arrayItems_.access(name, digest);
  }
  HRG_ALWAYS_INLINE const std::string* findItem(std::string_view name, uint64_t digest) const {
    return items_.find(name, digest);
  }
  HRG_ALWAYS_INLINE std::string* findItem(std::string_view name, uint64_t digest) {
    return items_.find(name, digest);
  }
  HRG_ALWAYS_INLINE const StringList* findArrayItem(std::string_view name, uint64_t digest) const {
    return arrayItems_.find(name, digest);
  }
  HRG_ALWAYS_INLINE StringList* findArrayItem(std::string_view name, uint64_t digest) {
    return arrayItems_.find(name, digest);
  }

  // Lookup that treats an absent item as empty.
  HRG_ALWAYS_INLINE std::string_view itemOrEmpty(std::string_view name) const {
    const std::string* value = findItem(name);
    return value ? std::string_view(*value) : std::string_view();
  }

  // Insert: sets the item only when the record lacks it; returns whether it did.
  HRG_ALWAYS_INLINE bool insertItem(std::string_view name, std::string_view value) {
    return items_.insert(name, Digest(name), value);
  }
  HRG_ALWAYS_INLINE bool insertArrayItem(std::string_view name, const StringList& value) {
    return arrayItems_.insert(name, Digest(name), value);
  }

  // Removes an item; returns whether it was present.
  bool eraseItem(std::string_view name) { return items_.erase(name); }
  bool eraseArrayItem(std::string_view name) { return arrayItems_.erase(name); }

  size_t itemCount() const { return items_.size(); }
  size_t arrayItemCount() const { return arrayItems_.size(); }

  // Call visit(name, value) for every item in the order the items were
  // created (not sorted by name).
  template <typename Visit>
  void forEachItem(Visit&& visit) const {
    items_.forEach(visit);
  }
  template <typename Visit>
  void forEachArrayItem(Visit&& visit) const {
    arrayItems_.forEach(visit);
  }

  void addError(const ErrorEntry& error) { errors.push_back(error); }

 private:
  static constexpr uint64_t Digest(std::string_view name) { return ItemDigest(name); }

  ItemStore<std::string> items_;
  ItemStore<StringList> arrayItems_;
};

// One episode of a spell; a DataRecord that adds nothing.
class Episode : public DataRecord {};

// The whole case: the spell-level record plus its episodes.
//
// outputRecord points at the record whose items are the spell-level output:
// the spell itself (the default), one of its episodes, or null. It and the
// entries of procedureEpisodes never own and must point into this Spell.
// Pointers to episodes stay valid while `episodes` is not resized; only the
// request reader adds episodes, while it reads the request and before any
// grouping step takes a pointer to one.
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
