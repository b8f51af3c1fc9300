/*
 * Fills reference data in memory through chained calls, each adding to the tables and returning
 * the builder. Order matters: rules look up their code list by name, and triggers and combinations
 * look up their rules, so whatever is referred to must have been added before. Repeated calls for
 * the same name extend the existing entry rather than replace it.
 */
#include "support/refdatabuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "records/fieldcatalogue.h"

namespace hrg::testing {
namespace {

// Aborts after recording the failure, because its callers would otherwise store a null rule and
// fail far from the mistake.
const Rule* RequireRule(const ReferenceData& data, std::string_view name) {
  const Rule* rule = FindTextPtr(data.rules, name);
  if (!rule) {
    ADD_FAILURE() << "RefDataBuilder: no rule named '" << name << "'";
    std::abort();
  }
  return rule;
}

}  // namespace

RefDataBuilder& RefDataBuilder::validation(std::string_view list,
                                           std::initializer_list<std::string_view> codes) {
  // The index operator creates the list on first use, so a call without codes still leaves an
  // empty list that can be found.
  ValidationList& target = data_.validationLists[std::string(list)];
  for (std::string_view code : codes) target.insert(std::string(code));
  return *this;
}

RefDataBuilder& RefDataBuilder::codes(
    std::string_view list, std::initializer_list<std::pair<std::string_view, int>> entries) {
  CodeList& target = data_.codeLists[std::string(list)];
  // A code given twice keeps its later value.
  for (const auto& [code, value] : entries) target[std::string(code)] = value;
  return *this;
}

RefDataBuilder& RefDataBuilder::rule(std::string_view name, RuleType type,
                                     std::string_view dataItem, int from, int to, int threshold,
                                     std::string_view listName) {
  RuleDefinition definition;
  definition.type = type;
  definition.dataItem = std::string(dataItem);
  definition.from = from;
  definition.to = to;
  // The threshold is stored in 16 bits, so tests should stay within -32768 to 32767.
  definition.threshold = static_cast<int16_t>(threshold);
  definition.dataItemKind = FieldTypeOf(definition.dataItem);
  if (!listName.empty()) {
    // Without a list name the definition keeps its default list; with one, codes() must have
    // created that list already.
    definition.list = data_.findCodeList(listName);
    if (!definition.list) {
      ADD_FAILURE() << "RefDataBuilder: no code list named '" << listName << "'";
      std::abort();
    }
  }
  data_.rules[std::string(name)].definitions.push_back(std::move(definition));
  return *this;
}

RefDataBuilder& RefDataBuilder::trueRule(std::string_view name) {
  return rule(name, RuleType::True);
}

RefDataBuilder& RefDataBuilder::trigger(std::string_view setting, std::string_view kind,
                                        std::string_view value, std::string_view ruleName,
                                        std::string_view hrg, std::string_view gateRuleName,
                                        std::string_view hrgError) {
  const Rule* rule = RequireRule(data_, ruleName);
  const Rule* gate = RequireRule(data_, gateRuleName);
  TriggerGroupList& groups =
      data_.triggers[std::string(setting)][std::string(kind)][std::string(value)];
  TriggerEntry entry{std::string(hrg), std::string(hrgError), rule};
  // Only the last group is considered, so the order of calls shapes the groups. Gates G1, G1, G2,
  // G1 under one value give three groups with 2, 1 and 1 entries; the final G1 does not rejoin the
  // first group. Gates are compared by address, and looking up the same name yields the same rule.
  if (!groups.empty() && groups.back().gate == gate) {
    groups.back().entries.push_back(std::move(entry));
  } else {
    groups.push_back(TriggerGroup{gate, {std::move(entry)}});
  }
  return *this;
}

RefDataBuilder& RefDataBuilder::combination(std::string_view code, std::string_view ruleName,
                                            std::string_view replacement) {
  const Rule* rule = RequireRule(data_, ruleName);
  // Entries for one code collect in the order of the calls.
  data_.combinations[std::string(code)].push_back(CombinationEntry{std::string(replacement), rule});
  return *this;
}

RefDataBuilder& RefDataBuilder::qualifiers(
    std::initializer_list<std::pair<std::string_view, int>> approach,
    std::initializer_list<std::pair<std::string_view, int>> site) {
  codes("Approach", approach);
  return codes("Site", site);
}

const Rule* RefDataBuilder::findRule(std::string_view name) const {
  return FindTextPtr(data_.rules, name);
}

}  // namespace hrg::testing
