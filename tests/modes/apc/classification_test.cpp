/*
 * Checks the two functions that derive classification inputs on a plain DataRecord, without
 * reference data or a grouping mode. One copies the diagnoses into "DiagnosisCC" and leaves out
 * secondaries that repeat the primary's category, the other turns age, patient class and admission
 * method into type codes. Both read from and write to the same record, so each case starts with a
 * new one. Whether an item is missing or empty is part of the expected result.
 */
#include "modes/apc/classification.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace hrg {
namespace {

TEST(BuildDiagnosisCCTest, DropsSecondaryCodesThatRepeatThePrimaryCategory) {
  struct Case {
    const char* name;
    std::vector<std::string> diagnoses;
    std::vector<std::string> expected;
  };
  // With primary S7200 the category is S72. S7290 and the second S7200 are dropped, S7201 stays
  // although it shares the category, and T100 is in another one. A primary shorter than three
  // characters has no category to compare, so nothing is dropped.
  const Case cases[] = {
      {"unspecified and repeated codes of the category dropped",
       {"S7200", "S7290", "S7200", "S7201", "T100"},
       {"S7200", "S7201", "T100"}},
      {"three-character primary", {"S72", "S7290"}, {"S72"}},
      {"two-character primary keeps everything", {"S7", "S7290"}, {"S7", "S7290"}},
      {"blank and short secondaries kept", {"S7200", "", "S72"}, {"S7200", "", "S72"}},
      {"other category kept", {"S7200", "S8290"}, {"S7200", "S8290"}},
      {"no diagnoses: nothing to read", {}, {}},
      {"blank primary", {"", "S7290"}, {"", "S7290"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecord record;
    record.arrayItem("Diagnosis") = c.diagnoses;
    BuildDiagnosisCC(record);
    // The list must exist even when there are no diagnoses. The assertion also protects the
    // dereference below.
    ASSERT_NE(record.findArrayItem("DiagnosisCC"), nullptr);
    EXPECT_EQ(*record.findArrayItem("DiagnosisCC"), c.expected);
  }
}

// The function does not clear its target, so calling it twice on one record would add the codes
// again.
TEST(BuildDiagnosisCCTest, AppendsToAnExistingList) {
  DataRecord record;
  record.arrayItem("DiagnosisCC") = {"X"};
  record.arrayItem("Diagnosis") = {"I219"};
  BuildDiagnosisCC(record);
  EXPECT_EQ(record.arrayItem("DiagnosisCC"), (std::vector<std::string>{"X", "I219"}));
}

TEST(DeriveProfileTypesTest, AgeAndAdmissionTypes) {
  const char* const kAbsent = nullptr;
  struct Case {
    const char* name;
    const char* age;
    const char* classpat;
    const char* admimeth;
    // Expected values; null: the item is not written.
    const char* ageType;
    const char* admiType;
    const char* admiTypeNE;
  };
  // The age border lies between 18 and 19. Leading digits are enough, so "19abc" is an adult,
  // while "abc" or a number too large writes an empty "AgeType" and an empty age writes none.
  // Methods 11 and 12 give ELE, DAY or REG by class; class 5 leaves "AdmiType" out but still
  // writes an empty "AdmiTypeNE". Without a class or a method neither is written.
  const Case cases[] = {
      {"child", "18", kAbsent, kAbsent, "Child", kAbsent, kAbsent},
      {"adult", "19", kAbsent, kAbsent, "Adult", kAbsent, kAbsent},
      {"adult with trailing letters", "19abc", kAbsent, kAbsent, "Adult", kAbsent, kAbsent},
      {"no digits", "abc", kAbsent, kAbsent, "", kAbsent, kAbsent},
      {"out of 32-bit range", "99999999999", kAbsent, kAbsent, "", kAbsent, kAbsent},
      {"empty age untouched", "", "1", "11", kAbsent, "ELE", ""},
      {"elective day case", "40", "2", "11", "Adult", "DAY", ""},
      {"elective regular attender", "40", "4", "12", "Adult", "REG", ""},
      {"emergency ordinary admission", "40", "1", "21", "Adult", "NON", "EMR"},
      {"elective unknown class", "40", "5", "12", "Adult", kAbsent, ""},
      {"no classification", "40", kAbsent, "21", "Adult", kAbsent, kAbsent},
      {"empty admission method", "40", "1", "", "Adult", kAbsent, kAbsent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecord record;
    if (c.age) record.item("PSSAge") = c.age;
    if (c.classpat) record.item("PSSCLASSPAT") = c.classpat;
    if (c.admimeth) record.item("ADMIMETH") = c.admimeth;
    DeriveProfileTypes(record);
    const std::pair<const char*, const char*> expected[] = {
        {"AgeType", c.ageType}, {"AdmiType", c.admiType}, {"AdmiTypeNE", c.admiTypeNE}};
    for (const auto& [item, value] : expected) {
      const std::string* found = record.findItem(item);
      if (!value) {
        EXPECT_EQ(found, nullptr) << item;
      } else {
        ASSERT_NE(found, nullptr) << item;
        EXPECT_EQ(*found, value) << item;
      }
    }
  }
}

}  // namespace
}  // namespace hrg
