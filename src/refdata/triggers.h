#pragma once

#include <string>
#include <vector>

#include "refdata/codelists.h"
#include "refdata/inlinefirstlist.h"
#include "refdata/rules.h"

namespace hrg {

struct TriggerEntry {
  std::string hrg;
  std::string hrgError;
  const Rule* rule = nullptr;
};

// Consecutive trigger rows of one (setting, kind, value) that share a gate rule.
struct TriggerGroup {
  const Rule* gate = nullptr;
  InlineFirstList<TriggerEntry> entries;
};

// A value's groups, the first held in the value's table entry: a search then
// finds the first gate and entry without further dependent loads.
using TriggerGroupList = InlineFirstList<TriggerGroup>;

// value -> groups; kind -> values; setting -> kinds.
using TriggerValueMap = TextMap<TriggerGroupList>;
using TriggerKindMap = TextMap<TriggerValueMap>;
using TriggerTable = TextMap<TriggerKindMap>;

struct CombinationEntry {
  std::string replacementCode;
  const Rule* rule = nullptr;
};

using CombinationEntryList = InlineFirstList<CombinationEntry>;
using CombinationTable = TextMap<CombinationEntryList>;
using CodeTexts = TextMap<std::string>;

}  // namespace hrg
