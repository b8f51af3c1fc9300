#include "records/datarecord.h"

#include <gtest/gtest.h>

namespace hrg {
namespace {

TEST(DataRecordTest, AccessCreatesLookupDoesNot) {
  DataRecord record;
  EXPECT_EQ(record.findItem("HRG"), nullptr);
  EXPECT_EQ(record.item("HRG"), "");
  ASSERT_NE(record.findItem("HRG"), nullptr);
  EXPECT_EQ(record.findArrayItem("Diagnosis"), nullptr);
  record.arrayItem("Diagnosis").push_back("I219");
  ASSERT_NE(record.findArrayItem("Diagnosis"), nullptr);
  EXPECT_EQ(record.findArrayItem("Diagnosis")->size(), 1u);
}

TEST(DataRecordTest, InsertKeepsAnExistingValue) {
  DataRecord record;
  EXPECT_TRUE(record.insertItem("PBC", "PBC01A"));
  EXPECT_FALSE(record.insertItem("PBC", "PBC02U1"));
  EXPECT_EQ(record.item("PBC"), "PBC01A");
}

TEST(DataRecordTest, StringAndArrayItemsOfOneNameAreUnrelated) {
  DataRecord record;
  record.item("Procedure") = "W371";
  record.arrayItem("Procedure").push_back("X623");
  EXPECT_EQ(*record.findItem("Procedure"), "W371");
  EXPECT_EQ(record.findArrayItem("Procedure")->front(), "X623");
}

TEST(SpellTest, OutputRecordStartsAtTheSpellItself) {
  Spell spell;
  EXPECT_EQ(spell.outputRecord, &spell);
  EXPECT_FALSE(spell.success);
  EXPECT_TRUE(spell.episodes.empty());
}

}  // namespace
}  // namespace hrg
