#pragma once

#include <boost/functional/hash.hpp>
#include <boost/unordered_map.hpp>
#include <boost/unordered_set.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hrg {

// Hash and equality that accept std::string and std::string_view alike and
// hash exactly as boost::hash<std::string> does, so tables keyed by
// std::string can be searched with a string_view without building a string.
struct TextHash {
  size_t operator()(std::string_view text) const {
    return boost::hash_range(text.begin(), text.end());
  }
};
struct TextEqual {
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

template <typename Value>
using TextMap = boost::unordered_map<std::string, Value, boost::hash<std::string>>;
using TextSet = boost::unordered_set<std::string, boost::hash<std::string>>;

// Finds `key` in a table keyed by std::string without a temporary string.
template <typename Map>
auto FindText(Map& map, std::string_view key) -> decltype(map.find(std::string())) {
  return map.find(key, TextHash(), TextEqual());
}
template <typename Map>
auto FindTextPtr(Map& map, std::string_view key) -> decltype(&map.begin()->second) {
  auto found = map.find(key, TextHash(), TextEqual());
  return found == map.end() ? nullptr : &found->second;
}

// A code list: code to an integer value (a rank, a level, a weight, or a
// membership marker, depending on the list's use).
using CodeList = TextMap<int32_t>;
using CodeLists = TextMap<CodeList>;

// A validation list: the set of valid values of an input item.
using ValidationList = TextSet;
using ValidationLists = TextMap<ValidationList>;

inline bool ContainsText(const ValidationList& list, std::string_view code) {
  return list.find(code, TextHash(), TextEqual()) != list.end();
}
inline const int32_t* FindCode(const CodeList& list, std::string_view code) {
  auto found = list.find(code, TextHash(), TextEqual());
  return found == list.end() ? nullptr : &found->second;
}

// The code lists "Approach" then "Site"; a code in either is a qualifier
// code, which qualifies the code before it. Each mode keeps its own object;
// the pointers are valid until the next ReferenceData::Load.
struct QualifierLists {
  std::vector<const CodeList*> lists;

  bool IsQualifier(std::string_view code) const {
    for (const CodeList* list : lists) {
      if (FindCode(*list, code)) return true;
    }
    return false;
  }
  void clear() { lists.clear(); }
};

class ReferenceData;

// Empties `qualifiers`, then binds "Approach" and "Site"; false when either is
// missing (the object then holds only what was found before the miss).
bool BuildQualifierLists(QualifierLists& qualifiers, const ReferenceData& data);

}  // namespace hrg
