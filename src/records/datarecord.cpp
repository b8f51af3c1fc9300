#include "records/datarecord.h"

namespace hrg {

std::string& DataRecord::item(std::string_view name) { return items_.access(name); }

StringList& DataRecord::arrayItem(std::string_view name) { return arrayItems_.access(name); }

const std::string* DataRecord::findItem(std::string_view name) const { return items_.find(name); }

std::string* DataRecord::findItem(std::string_view name) { return items_.find(name); }

const StringList* DataRecord::findArrayItem(std::string_view name) const {
  return arrayItems_.find(name);
}

StringList* DataRecord::findArrayItem(std::string_view name) { return arrayItems_.find(name); }

std::string_view DataRecord::itemOrEmpty(std::string_view name) const {
  const std::string* value = findItem(name);
  return value ? std::string_view(*value) : std::string_view();
}

bool DataRecord::insertItem(std::string_view name, std::string_view value) {
  return items_.insert(name, value);
}

bool DataRecord::insertArrayItem(std::string_view name, const StringList& value) {
  return arrayItems_.insert(name, value);
}

}  // namespace hrg
