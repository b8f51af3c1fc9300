/*
 * Checks a record against a list of rules, repairs what it can and files an error for each
 * failure. Rules are added first, each resolved once to its field kind, name digest and permitted
 * list; Validate then runs them in the order added. It changes the record as it goes: absent
 * required items are created empty and rejected values may be replaced by a default, so a later
 * rule sees the earlier repairs.
 */
#include "records/episodevalidator.h"

#include <string>

#include "records/errorcatalogue.h"

namespace hrg {
namespace {

constexpr std::string_view kFlagValue = "F";

// A null list means no restriction, so a rule without a list accepts the value.
bool InList(const ValidationList* list, std::string_view value) {
  return list == nullptr || ContainsText(*list, value);
}

}  // namespace

EpisodeValidator::EpisodeValidator(const ValidationLists* validationLists)
    : validationLists_(validationLists) {}

// Returns false and stores no rule when a list is named but cannot be found; an empty list name
// leaves the list pointer null.
bool EpisodeValidator::addRule(std::string_view name, std::string_view listName, int optional,
                               std::string_view defaultValue, std::string_view errorField,
                               std::string_view flagItem) {
  ValidationRule rule;
  rule.name = std::string(name);
  rule.nameDigest = DataRecord::DigestOf(rule.name);
  rule.kind = FieldTypeOf(name);
  if (!listName.empty()) {
    if (validationLists_ == nullptr) return false;
    // The rule keeps a pointer rather than a copy, so the list must outlive the validator.
    rule.list = FindTextPtr(*validationLists_, listName);
    if (rule.list == nullptr) return false;
  }
  rule.optional = optional;
  rule.defaultValue = std::string(defaultValue);
  rule.errorField = std::string(errorField);
  rule.flagItem = std::string(flagItem);
  rules_.push_back(std::move(rule));
  return true;
}

void EpisodeValidator::addRules(std::span<const ValidationRuleSpec> rules) {
  for (const ValidationRuleSpec& rule : rules) {
    addRule(rule.name, rule.list, rule.optional ? 1 : 0, rule.defaultValue, rule.errorField,
            rule.flagItem);
  }
}

bool EpisodeValidator::Validate(DataRecord& record) const {
  bool result = true;
  for (const ValidationRule& rule : rules_) {
    switch (rule.kind) {
      case FieldType::String:
        // The check stands left of && so that it still runs, files its errors and makes its
        // repairs after an earlier rule has failed.
        result = ValidateString(rule, record) && result;
        break;
      case FieldType::StringArray:
        result = ValidateArray(rule, record) && result;
        break;
      case FieldType::None:
        break;  // names outside the catalogue are not checked
    }
  }
  return result;
}

bool EpisodeValidator::ValidateString(const ValidationRule& rule, DataRecord& record) const {
  const std::string_view field = rule.errorField.empty() ? rule.name : rule.errorField;
  std::string* value = record.findItem(rule.name, rule.nameDigest);
  if (value == nullptr || value->empty()) {
    if (rule.optional) return true;
    // Creating the item empty lets the response show it if its name is an output field.
    if (value == nullptr) record.item(rule.name, rule.nameDigest);
    record.addError(ErrorEntry::Plain(field, {}, kMsgBlank, GetSection()));
    return false;
  }
  if (InList(rule.list, *value)) return true;
  // The error reports the value as it came in, before any repair.
  record.addError(ErrorEntry::Plain(field, *value, kMsgInvalid, GetSection()));
  if (!rule.defaultValue.empty()) *value = rule.defaultValue;
  // insertItem leaves a flag the record already holds unchanged.
  if (!rule.flagItem.empty()) record.insertItem(rule.flagItem, kFlagValue);
  // A value replaced by its default still counts as a failure.
  return false;
}

// A StringArray rule added without a list checks presence only: every element
// is accepted, as a String rule without a list accepts any non-empty value.
bool EpisodeValidator::ValidateArray(const ValidationRule& rule, DataRecord& record) const {
  StringList* elements = record.findArrayItem(rule.name, rule.nameDigest);
  if (elements == nullptr) {
    if (rule.optional) return true;
    record.arrayItem(rule.name, rule.nameDigest);
    record.addError(ErrorEntry::AtPosition(rule.name, {}, 0, kMsgBlank, GetSection()));
    return false;
  }
  bool result = true;
  // Positions count from 0 and include skipped blanks: for an optional rule whose list holds only
  // "A", the elements "", "X", "A" give one error, at position 1. An array that is present but has
  // no elements passes.
  for (size_t position = 0; position < elements->size(); ++position) {
    std::string& element = (*elements)[position];
    if (rule.optional && element.empty()) continue;
    if (InList(rule.list, element)) continue;
    result = false;
    record.addError(ErrorEntry::AtPosition(rule.name, element, static_cast<long long>(position),
                                           kMsgInvalid, GetSection()));
    if (!rule.defaultValue.empty()) element = rule.defaultValue;
  }
  return result;
}

}  // namespace hrg
