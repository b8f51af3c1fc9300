#include "records/datarecord.h"

namespace hrg {

std::string& DataRecord::item(std::string_view name) {
  auto found = items.find(name);
  if (found != items.end()) return found->second;
  return items.emplace(std::string(name), std::string()).first->second;
}

StringList& DataRecord::arrayItem(std::string_view name) {
  auto found = arrayItems.find(name);
  if (found != arrayItems.end()) return found->second;
  return arrayItems.emplace(std::string(name), StringList()).first->second;
}

const std::string* DataRecord::findItem(std::string_view name) const {
  auto found = items.find(name);
  return found == items.end() ? nullptr : &found->second;
}

std::string* DataRecord::findItem(std::string_view name) {
  auto found = items.find(name);
  return found == items.end() ? nullptr : &found->second;
}

const StringList* DataRecord::findArrayItem(std::string_view name) const {
  auto found = arrayItems.find(name);
  return found == arrayItems.end() ? nullptr : &found->second;
}

StringList* DataRecord::findArrayItem(std::string_view name) {
  auto found = arrayItems.find(name);
  return found == arrayItems.end() ? nullptr : &found->second;
}

std::string_view DataRecord::itemOrEmpty(std::string_view name) const {
  const std::string* value = findItem(name);
  return value ? std::string_view(*value) : std::string_view();
}

bool DataRecord::insertItem(std::string_view name, std::string_view value) {
  if (items.find(name) != items.end()) return false;
  items.emplace(std::string(name), std::string(value));
  return true;
}

bool DataRecord::insertArrayItem(std::string_view name, const StringList& value) {
  if (arrayItems.find(name) != arrayItems.end()) return false;
  arrayItems.emplace(std::string(name), value);
  return true;
}

}  // namespace hrg
