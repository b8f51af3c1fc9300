#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "refdata/codelists.h"
#include "refdata/rules.h"
#include "refdata/triggers.h"

namespace hrg {

// Raised while the tables are built when one table names an entry of another
// that does not exist. what() is the message text.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kDefaultTableKey = "PX_7719lanterns";

// Between two problems of one load.
inline constexpr std::string_view kProblemSeparator = "; ";

// The environment variable through which a host may set the table key.
inline constexpr const char* kTableKeyVariable = "HRG_TABLE_KEY";

// Every table read from the six reference-data files.
//
// Pointers into the tables (rules into code lists, triggers and combinations
// into rules, modes into any table) stay valid until the next Load or until
// the object is destroyed; swap() keeps them valid, they then refer into the
// other object.
class ReferenceData {
 public:
  ReferenceData() = default;
  // Tables point into each other: a copy would point into the original.
  ReferenceData(const ReferenceData&) = delete;
  ReferenceData& operator=(const ReferenceData&) = delete;

  // Cipher key of the table files (non-empty).
  std::string tableKey{kDefaultTableKey};

  ValidationLists validationLists;
  CodeLists codeLists;
  Rules rules;
  TriggerTable triggers;
  CombinationTable combinations;
  CodeTexts codeTexts;

  // Reads the six files, each path being `directory` immediately followed by
  // the file name; the folder is resolved once, so all six come from one
  // folder (see TableFolder). Every file is attempted; true when every file
  // was read. For each file that was not, `problems` (when not null) gets a
  // sentence naming it, appended after kProblemSeparator when it already
  // holds text; these stay when a LoadError stops the load at once. At the
  // end the rules take their lists' search indexes (SealRuleLists): no code
  // list may change after Load.
  bool Load(const std::string& directory, std::string* problems = nullptr);

  // Exchanges every table and the key with `other`; pointers into the tables
  // stay valid and follow their tables.
  void swap(ReferenceData& other) noexcept;

  // Lookups used by the modes' Init; null when absent.
  const CodeList* findCodeList(std::string_view name) const;
  const ValidationList* findValidationList(std::string_view name) const;
  const TriggerKindMap* findTriggerSetting(std::string_view setting) const;
  const TriggerValueMap* findTriggerKind(std::string_view setting, std::string_view kind) const;
  const TriggerGroupList* findTriggerValue(std::string_view setting, std::string_view kind,
                                           std::string_view value) const;
};

}  // namespace hrg
