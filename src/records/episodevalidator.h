#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/datarecord.h"
#include "records/fieldcatalogue.h"
#include "records/validationlist.h"

namespace hrg {

// One input item check: which item, which validation list (null: presence
// only), whether it may be absent, and how a bad value is repaired.
struct ValidationRule {
  std::string name;
  uint64_t nameDigest = 0;  // DataRecord::DigestOf(name), set with it by addRule
  const ValidationList* list = nullptr;
  int optional = 0;
  FieldType kind = FieldType::None;
  std::string defaultValue;
  std::string errorField;
  std::string flagItem;
};

// One row of a mode's table of validation rules: the arguments of addRule.
struct ValidationRuleSpec {
  std::string_view name;
  std::string_view list;  // empty: presence only
  bool optional = false;
  std::string_view defaultValue = {};
  std::string_view errorField = {};
  std::string_view flagItem = {};
};

// Table-driven input validation of one record. Files "is blank" and "is
// invalid" errors into the record, repairs values where a rule says how, and
// reports whether the record passed. List pointers are valid until the next
// ReferenceData::Load; modes build a new validator at every Init.
class EpisodeValidator {
 public:
  explicit EpisodeValidator(const ValidationLists* validationLists);
  virtual ~EpisodeValidator() = default;
  // Holds pointers into the reference data and is owned by one mode.
  EpisodeValidator(const EpisodeValidator&) = delete;
  EpisodeValidator& operator=(const EpisodeValidator&) = delete;

  // The section of the errors this validator files: 0 (episode).
  virtual int GetSection() const { return kSectionEpisode; }

  // Adds a rule; false (and nothing added) when listName names no list.
  bool addRule(std::string_view name, std::string_view listName, int optional,
               std::string_view defaultValue = {}, std::string_view errorField = {},
               std::string_view flagItem = {});

  // addRule for each row, in order. The results are not examined: a row
  // whose validation list is missing is simply left out.
  void addRules(std::span<const ValidationRuleSpec> rules);

  // True when no rule failed. Every rule is evaluated.
  bool Validate(DataRecord& record) const;

  const std::vector<ValidationRule>& rules() const { return rules_; }

 private:
  bool ValidateString(const ValidationRule& rule, DataRecord& record) const;
  bool ValidateArray(const ValidationRule& rule, DataRecord& record) const;

  const ValidationLists* validationLists_;
  std::vector<ValidationRule> rules_;
};

}  // namespace hrg
