#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "refdata/referencedata.h"

namespace hrg::testing {

// Builds reference tables in memory for component tests, with the same
// meaning as the table files: trigger rows of one (setting, kind, value) that
// follow each other with the same gate rule form one group; rules and
// triggers refer to entries by name (a missing name aborts the test).
class RefDataBuilder {
 public:
  explicit RefDataBuilder(ReferenceData& data) : data_(data) {}

  RefDataBuilder& validation(std::string_view list, std::initializer_list<std::string_view> codes);
  RefDataBuilder& codes(std::string_view list,
                        std::initializer_list<std::pair<std::string_view, int>> entries);
  // Appends one definition to the rule `name` (created at its first
  // definition). An empty listName means no list. dataItemKind is taken from
  // the field catalogue, as the loader does.
  RefDataBuilder& rule(std::string_view name, RuleType type, std::string_view dataItem = {},
                       int from = 1, int to = 1, int threshold = 0,
                       std::string_view listName = {});
  // A rule of one "True" definition.
  RefDataBuilder& trueRule(std::string_view name);
  RefDataBuilder& trigger(std::string_view setting, std::string_view kind, std::string_view value,
                          std::string_view ruleName, std::string_view hrg,
                          std::string_view gateRuleName, std::string_view hrgError = {});
  RefDataBuilder& combination(std::string_view code, std::string_view ruleName,
                              std::string_view replacement);
  // The code lists "Approach" and "Site" that every mode needs.
  RefDataBuilder& qualifiers(std::initializer_list<std::pair<std::string_view, int>> approach,
                             std::initializer_list<std::pair<std::string_view, int>> site);

  const Rule* findRule(std::string_view name) const;

 private:
  ReferenceData& data_;
};

}  // namespace hrg::testing
