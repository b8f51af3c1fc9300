#pragma once

#include <string_view>

#include "base/texttable.h"

namespace hrg {

// A validation list: the set of valid values of an input item. The reference
// data's loaders fill them; EpisodeValidator reads them.
using ValidationList = TextSet;
using ValidationLists = TextMap<ValidationList>;

inline bool ContainsText(const ValidationList& list, std::string_view code) {
  return list.contains(code);
}

}  // namespace hrg
