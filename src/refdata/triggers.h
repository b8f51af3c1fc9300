#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/inlinefirstlist.h"
#include "refdata/codelists.h"
#include "refdata/rules.h"

namespace hrg {

// The rule comes first: a search reads it for every entry, the texts only of
// the entry that matches.
struct TriggerEntry {
  TriggerEntry() = default;
  TriggerEntry(std::string hrg, std::string hrgError, const Rule* rule)
      : rule(rule), hrg(std::move(hrg)), hrgError(std::move(hrgError)) {}

  const Rule* rule = nullptr;
  std::string hrg;
  std::string hrgError;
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
