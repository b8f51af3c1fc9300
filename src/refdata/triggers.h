#pragma once

#include <string>
#include <vector>

#include "refdata/codelists.h"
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
  std::vector<TriggerEntry> entries;
};

using TriggerGroupList = std::vector<TriggerGroup>;

// value -> groups; kind -> values; setting -> kinds.
using TriggerValueMap = TextMap<TriggerGroupList>;
using TriggerKindMap = TextMap<TriggerValueMap>;
using TriggerTable = TextMap<TriggerKindMap>;

struct CombinationEntry {
  std::string replacementCode;
  const Rule* rule = nullptr;
};

using CombinationTable = TextMap<std::vector<CombinationEntry>>;
using CodeTexts = TextMap<std::string>;

}  // namespace hrg
