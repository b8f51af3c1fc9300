/*
 * Checks the text lookups and entry factories of the error catalogue. The message and section
 * numbers tried outside the known range give an empty string instead of failing. AtPosition stores
 * its position as text, while Plain and FreeText leave the index empty.
 */
#include "records/errorcatalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace hrg {
namespace {

TEST(ErrorCatalogueTest, TextsAreExactAndOutOfRangeNumbersAreEmpty) {
  struct Case {
    int messageId;
    std::string text;
  } cases[] = {
      {0, ""},
      {1, "Backwards compatibility"},
      {5, "UZ02 - Poorly Coded Primary Diagnosis"},
      {7, "Spell exceeds 87 episodes"},
      {12, "UZ06 - Poorly coded procedure for Casemix grouping purposes"},
      {19,
       "UZ15 - Burns primary diagnosis code of unspecified body region or with no "
       "subsequent total body surface area(TBSA) code"},
      {-1, ""},
      {20, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageText(c.messageId), c.text) << c.messageId;
  // A length check separate from the text comparison catches a character lost or doubled where the
  // two adjacent literals above join.
  EXPECT_EQ(MessageText(19).size(), 119u);
  EXPECT_EQ(SectionName(kSectionEpisode), "episode");
  EXPECT_EQ(SectionName(kSectionSpell), "spell");
  EXPECT_EQ(SectionName(2), "");
  EXPECT_EQ(SectionName(-1), "");
}

TEST(ErrorEntryTest, ConstructionForms) {
  // Position 0 must become "0", because an empty index is how an entry without a position looks.
  const ErrorEntry atZero = ErrorEntry::AtPosition("Diagnosis", "R69X", 0, kMsgInvalid, 1);
  EXPECT_EQ(atZero.index, "0");
  EXPECT_EQ(atZero.messageId, kMsgInvalid);
  EXPECT_EQ(atZero.section, kSectionSpell);
  EXPECT_EQ(ErrorEntry::Plain("Age", "", kMsgBlank, 0).index, "");
  const ErrorEntry freeText = ErrorEntry::FreeText("PLUGIN", "Zero episode spell", 1);
  EXPECT_EQ(freeText.messageId, kMsgFreeText);
  EXPECT_EQ(freeText.value, "Zero episode spell");
  EXPECT_EQ(freeText.index, "");
}

}  // namespace
}  // namespace hrg
