#include "records/datarecord.h"

namespace hrg {
namespace {

// The entry of `name`, or where it belongs: one walk of the tree serves both
// the lookup and the insertion that may follow.
template <typename Map>
typename Map::iterator PlaceOf(Map& map, std::string_view name, bool& present) {
  auto place = map.lower_bound(name);
  present = place != map.end() && place->first == name;
  return place;
}

}  // namespace

std::string& DataRecord::item(std::string_view name) {
  bool present = false;
  auto place = PlaceOf(items, name, present);
  if (present) return place->second;
  return items.emplace_hint(place, std::string(name), std::string())->second;
}

StringList& DataRecord::arrayItem(std::string_view name) {
  bool present = false;
  auto place = PlaceOf(arrayItems, name, present);
  if (present) return place->second;
  return arrayItems.emplace_hint(place, std::string(name), StringList())->second;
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
  bool present = false;
  auto place = PlaceOf(items, name, present);
  if (present) return false;
  items.emplace_hint(place, std::string(name), std::string(value));
  return true;
}

bool DataRecord::insertArrayItem(std::string_view name, const StringList& value) {
  bool present = false;
  auto place = PlaceOf(arrayItems, name, present);
  if (present) return false;
  arrayItems.emplace_hint(place, std::string(name), value);
  return true;
}

}  // namespace hrg
