#include "refdata/loaders.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/fieldcatalogue.h"
#include "records/itemnames.h"
#include "records/text.h"
#include "refdata/referencedata.h"
#include "refdata/ruleevaluation.h"
#include "refdata/tablefilereader.h"

namespace hrg {
namespace {

using Fields = std::vector<std::string>;

constexpr std::string_view kNoList = "Default";
constexpr std::string_view kComplicationListMark = "_CC";
constexpr std::string_view kComplicationSuffix = "CC";
constexpr std::string_view kDurationArrayTo = "4";
constexpr std::string_view kArraySuffix = "Array";

constexpr std::string_view kCoreSettingPrefix = "Core";
constexpr std::string_view kRadiologySettingPrefix = "URad";
constexpr std::string_view kCombinationKind = "Combination";
constexpr std::string_view kProcedureKind = "OPCS";

constexpr std::string_view kHrgCodeType = "HRG6";
constexpr std::string_view kUngroupedCodePrefix = "UZ";

constexpr int32_t kNoValue = -1;

TableFileOptions OptionsWithHeader(bool skipHeader) {
  TableFileOptions options;
  options.skipHeader = skipHeader;
  return options;
}

// The frame every loader shares: open the file, hand each record to
// `process` while `accepts` its field count (the first record that fails the
// condition, the end of the data included, ends the table). False, with the
// reader's problem, when the file could not be opened or reading stopped
// early.
template <typename Accepts, typename Process>
bool ReadTable(const ReferenceData& data, TableFile file, std::string* problem, bool skipHeader,
               Accepts accepts, Process process) {
  TableFileReader reader;
  if (reader.Open(std::move(file), data.tableKey, OptionsWithHeader(skipHeader))) {
    while (accepts(reader.ReadRecord())) process(reader.fields());
  }
  if (!reader.failed()) return true;
  if (problem != nullptr) *problem = reader.problem();
  return false;
}

auto Exactly(int count) {
  return [count](int fields) { return fields == count; };
}

auto AtLeast(int count) {
  return [count](int fields) { return fields >= count; };
}

// Rules point into the code lists, triggers and combinations into the rules:
// a table that is emptied takes the tables pointing into it along, so that a
// load stopped by LoadError leaves no pointer into a freed table.
void ClearRuleDependents(ReferenceData& data) {
  data.triggers.clear();
  data.combinations.clear();
}

void ClearCodeListDependents(ReferenceData& data) {
  data.rules.clear();
  ClearRuleDependents(data);
}

// The first type name that matches gives the type.
bool MatchRuleType(std::string_view text, RuleType& type) {
  std::string upper(text);
  ToUpperAscii(upper);
  for (size_t value = 0; value < kRuleTypeNames.size(); ++value) {
    std::string name(kRuleTypeNames[value]);
    ToUpperAscii(name);
    if (name == upper) {
      type = static_cast<RuleType>(value);
      return true;
    }
  }
  return false;
}

// Columns 4 to 6. Every definition starts at from = 1, to = 1, threshold = 0,
// so an empty column leaves that default; any bad non-empty column resets all
// three to it.
void ReadRuleNumbers(const Fields& fields, RuleDefinition& definition) {
  bool valid = true;
  auto read = [&valid](const std::string& column, int32_t& target) {
    if (column.empty()) return;
    std::optional<int32_t> value = ParseStrictInt32(column);
    if (value) {
      target = *value;
    } else {
      valid = false;
    }
  };
  int32_t from = 1;
  int32_t to = 1;
  int32_t threshold = 0;
  read(fields[3], from);
  read(fields[4], to);
  read(fields[5], threshold);
  if (!valid) return;
  definition.from = from;
  definition.to = to;
  // The low 16 bits, as a signed 16-bit number.
  definition.threshold = static_cast<int16_t>(static_cast<uint16_t>(threshold));
}

void ProcessRule(ReferenceData& data, const Fields& fields) {
  const std::string& name = fields[0];
  const std::string& listName = fields[6];
  if (name.empty()) return;
  RuleDefinition definition;
  if (!MatchRuleType(fields[1], definition.type)) return;
  definition.dataItem = fields[2];
  ReadRuleNumbers(fields, definition);
  if (!listName.empty() && listName != kNoList) {
    definition.list = FindTextPtr(data.codeLists, listName);
    if (!definition.list) throw LoadError(kRuleListMissingMessage);
  }
  if (definition.dataItem == kItemDiagnosis &&
      listName.find(kComplicationListMark) != std::string::npos) {
    definition.dataItem += kComplicationSuffix;
  }
  if (definition.dataItem == kItemEpiDur && fields[4] == kDurationArrayTo) {
    definition.dataItem += kArraySuffix;
  }
  definition.dataItemKind = FieldTypeOf(definition.dataItem);
  data.rules[name].definitions.push_back(std::move(definition));
}

const Rule* RequireRule(const ReferenceData& data, std::string_view name, const char* message) {
  const Rule* rule = FindTextPtr(data.rules, name);
  if (!rule) throw LoadError(message);
  return rule;
}

void ProcessTrigger(ReferenceData& data, const Fields& fields) {
  const std::string& setting = fields[0];
  const std::string& hrg = fields[4];
  if (hrg.empty()) return;
  const Rule* rule = RequireRule(data, fields[3], kTriggerRuleMissingMessage);
  const Rule* gate = RequireRule(data, fields[6], kTriggerRuleMissingMessage);
  std::string_view kind = fields[1];
  if ((setting.starts_with(kCoreSettingPrefix) || setting.starts_with(kRadiologySettingPrefix)) &&
      kind == kCombinationKind) {
    kind = kProcedureKind;
  }
  TriggerGroupList& groups = data.triggers[setting][std::string(kind)][fields[2]];
  TriggerEntry entry{hrg, fields[7], rule};
  // Consecutive rows of one (setting, kind, value) with the same gate share a group.
  if (!groups.empty() && groups.back().gate == gate) {
    groups.back().entries.push_back(std::move(entry));
  } else {
    groups.push_back(TriggerGroup{gate, {std::move(entry)}});
  }
}

}  // namespace

bool LoadValidationLists(ReferenceData& data, TableFile file, std::string* problem) {
  data.validationLists.clear();
  return ReadTable(
      data, std::move(file), problem, false, Exactly(2),
      [&data](const Fields& fields) { data.validationLists[fields[0]].insert(fields[1]); });
}

bool LoadCodeLists(ReferenceData& data, TableFile file, std::string* problem) {
  data.codeLists.clear();
  ClearCodeListDependents(data);
  return ReadTable(data, std::move(file), problem, false, Exactly(3),
                   [&data](const Fields& fields) {
                     int32_t value = kNoValue;
                     if (!fields[2].empty()) value = ParseStrictInt32(fields[2]).value_or(kNoValue);
                     data.codeLists[fields[0]][fields[1]] = value;
                   });
}

bool LoadRules(ReferenceData& data, TableFile file, std::string* problem) {
  data.rules.clear();
  ClearRuleDependents(data);
  return ReadTable(data, std::move(file), problem, false, Exactly(7),
                   [&data](const Fields& fields) { ProcessRule(data, fields); });
}

bool LoadTriggers(ReferenceData& data, TableFile file, std::string* problem) {
  data.triggers.clear();
  return ReadTable(data, std::move(file), problem, true, AtLeast(8),
                   [&data](const Fields& fields) { ProcessTrigger(data, fields); });
}

bool LoadCombinations(ReferenceData& data, TableFile file, std::string* problem) {
  data.combinations.clear();
  return ReadTable(data, std::move(file), problem, true, Exactly(3), [&data](const Fields& fields) {
    if (fields[0].empty()) return;
    const Rule* rule = RequireRule(data, fields[1], kCombinationRuleMissingMessage);
    data.combinations[fields[0]].push_back(CombinationEntry{fields[2], rule});
  });
}

bool LoadCodeTexts(ReferenceData& data, TableFile file, std::string* problem) {
  data.codeTexts.clear();
  return ReadTable(data, std::move(file), problem, false, Exactly(4),
                   [&data](const Fields& fields) {
                     if (fields[0] != kHrgCodeType || !fields[2].starts_with(kUngroupedCodePrefix))
                       return;
                     data.codeTexts[fields[2]] = fields[3];
                   });
}

}  // namespace hrg
