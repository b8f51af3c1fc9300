#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/texttable.h"
#include "records/validationlist.h"

namespace hrg {

// A code list: code to an integer value (a rank, a level, a weight, or a
// membership marker, depending on the list's use).
using CodeList = TextMap<int32_t>;
using CodeLists = TextMap<CodeList>;

inline const int32_t* FindCode(const CodeList& list, std::string_view code) {
  const auto* entry = list.findEntry(code);
  return entry == nullptr ? nullptr : &entry->second;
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
