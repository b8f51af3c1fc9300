#pragma once

#include <string>
#include <string_view>

#include "refdata/referencedata.h"

namespace hrg::testing {

// Plain CSV texts of the six tables; the trigger and combination texts
// include their header line.
struct TableTexts {
  std::string validationLists;
  std::string codeLists;
  std::string rules;
  std::string triggers = "Setting,Kind,Value,Rule,HRG,Unused,Gate,Error\n";
  std::string combinations = "Code,Rule,Replacement\n";
  std::string codeTexts;
};

// The plain CSV names of the six table files, in load order.
inline constexpr const char* kPlainTableNames[] = {
    "ValidationLists.csv",      "Lists.csv",       "RuleDefs.csv",
    "TriggerAndRulesToHrg.csv", "Combination.csv", "Code.csv"};

// A temporary directory holding the six tables enciphered with `key`, built
// at test time; removed with the object. path() ends with '/', ready to be
// passed to ReferenceData::Load or CS_Prepare.
class TableFixtureDir {
 public:
  explicit TableFixtureDir(const TableTexts& texts, std::string_view key = kDefaultTableKey);
  ~TableFixtureDir();
  TableFixtureDir(const TableFixtureDir&) = delete;
  TableFixtureDir& operator=(const TableFixtureDir&) = delete;

  const std::string& path() const { return path_; }
  // Enciphers `plaintext` with the fixture's key into `fileName`.
  void writeTable(const std::string& fileName, std::string_view plaintext);
  // Writes raw bytes (no enciphering) into `fileName`.
  void writeRaw(const std::string& fileName, std::string_view bytes);
  void remove(const std::string& fileName);

 private:
  std::string path_;
  std::string key_;
};

}  // namespace hrg::testing
