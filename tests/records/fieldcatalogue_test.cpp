/*
 * Checks two lookups of the field catalogue: the kind of a field by name, and its attribute list
 * by mode and name. Kind lookups are exact and case-sensitive, and an unknown name yields
 * FieldType::None. Attribute lookups return a pointer that is null when nothing applies, and
 * Render turns either outcome into text so that one table of strings covers both.
 */
#include "records/fieldcatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace hrg {
namespace {

// Keeps list order, so a reordered attribute list fails the comparison too. A null list gives
// "none", which stays distinct from the empty text of a list without attributes.
std::string Render(const FieldAttributeList* list) {
  if (!list) return "none";
  std::string text;
  for (const FieldAttribute& attribute : *list)
    text += attribute.name + "=" + attribute.value + ";";
  return text;
}

TEST(FieldCatalogueTest, KindsOfRegisteredAndWorkingItems) {
  EXPECT_EQ(RegisteredFieldCount(), 89u);
  EXPECT_EQ(FieldTypeOf("Diagnosis"), FieldType::StringArray);
  EXPECT_EQ(FieldTypeOf("PDiag"), FieldType::String);
  EXPECT_EQ(FieldTypeOf("PINV"), FieldType::String);
  EXPECT_EQ(FieldTypeOf("TraumaHRG"), FieldType::None);
  EXPECT_EQ(FieldTypeOf("diagnosis"), FieldType::None);
  // Near misses of registered names: a byte more or less, one byte changed
  // past the first eight, an embedded NUL.
  const std::pair<std::string, FieldType> nearMisses[] = {
      {"", FieldType::None},
      {"HRGX", FieldType::None},
      {"HR", FieldType::None},
      {"ProcedureOld", FieldType::StringArray},
      {"ProcedureOle", FieldType::None},
      {"Procedur", FieldType::None},
      {"CC_Discharge_Date", FieldType::String},
      {"CC_Discharge_Datf", FieldType::None},
      {std::string("HRG\0", 4), FieldType::None},
      {std::string(40, 'A'), FieldType::None},
  };
  for (const auto& [name, type] : nearMisses) EXPECT_EQ(FieldTypeOf(name), type) << name;
}

// A list chosen for a mode stands alone and is not merged with another: Age under ACC has a
// default of 25, while under EM it is just required.
TEST(FieldCatalogueTest, ModeOverrideReplacesTheGeneralList) {
  struct Case {
    const char* mode;
    const char* name;
    const char* expected;
  } cases[] = {
      {"APC", "Diagnosis",
       "required=true;requiredLimit=1;uppercase=true;persistOnCopy=true;persistOnCopyLimit=1;"},
      {"NAC", "Diagnosis", "uppercase=true;persistOnCopy=true;persistOnCopyLimit=1;"},
      {"PCC", "Diagnosis", "uppercase=true;"},
      {"APC", "Id", "required=true;persistOnCopy=true;"},
      {"EM", "Id", "persistOnCopy=true;"},
      {"EM", "Age", "required=true;"},
      {"ACC", "Age", "required=true;persistOnCopy=true;default=25;"},
      {"ACC", "CCL3D", "default=1;"},
      {"NAC", "Invest", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Render(FieldAttributesFor(c.mode, c.name)), c.expected) << c.mode << " " << c.name;
  }
}

}  // namespace
}  // namespace hrg
