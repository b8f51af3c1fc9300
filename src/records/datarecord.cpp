/*
 * Forwards the record's searches to two separate stores, one for text items and one for lists, so
 * the same name can exist in both without conflict. The digest is passed through unchecked and has
 * to belong to the name given with it.
 */
#include "records/datarecord.h"

namespace hrg {

std::string& DataRecord::accessItem(std::string_view name, uint64_t digest) {
  return items_.access(name, digest);
}

StringList& DataRecord::accessArrayItem(std::string_view name, uint64_t digest) {
  return arrayItems_.access(name, digest);
}

const std::string* DataRecord::lookupItem(std::string_view name, uint64_t digest) const {
  return items_.find(name, digest);
}

// The non-const form lets a caller change a value in place, as the episode validator does when it
// applies a default.
std::string* DataRecord::lookupItem(std::string_view name, uint64_t digest) {
  return items_.find(name, digest);
}

const StringList* DataRecord::lookupArrayItem(std::string_view name, uint64_t digest) const {
  return arrayItems_.find(name, digest);
}

StringList* DataRecord::lookupArrayItem(std::string_view name, uint64_t digest) {
  return arrayItems_.find(name, digest);
}

bool DataRecord::insertDigestedItem(std::string_view name, uint64_t digest,
                                    std::string_view value) {
  return items_.insert(name, digest, value);
}

bool DataRecord::insertDigestedArrayItem(std::string_view name, uint64_t digest,
                                         const StringList& value) {
  return arrayItems_.insert(name, digest, value);
}

}  // namespace hrg
