/*
 * Runs EMProcessor on emergency attendances, first through Process on hand-built spells, then
 * through JSON requests. Most expectations sit in one table whose rows give the HRG, the
 * investigation and treatment pair behind it, the errors and both lists after grouping. Init is
 * tested apart, with one requirement removed at a time. The fixture prepares a processor from
 * BuildEmAccRenalFixture data before each test, so the codes in the rows have to match those
 * tables.
 */
#include "modes/em.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/datarecord.h"
#include "support/emaccrenalfixture.h"

namespace hrg {
namespace {

using testing::BuildEmAccRenalFixture;
using testing::BuildEpisode;
using testing::DescribeErrors;
using testing::ItemText;
using testing::JoinArray;

class EMProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildEmAccRenalFixture(data_);
    ASSERT_TRUE(mode_.Init(data_));
  }

  // Declared before mode_ and so destroyed after it: whatever mode_ still refers to in the tables
  // outlives it.
  ReferenceData data_;
  EMProcessor mode_;
};

// Outcomes are kept as text, with "<absent>" for an item that is missing rather than empty. An
// error reads field|value|index|message id|section, and several are joined by "; ". The message id
// is 2 where a value is missing and 3 where it is not in its list.
struct GroupingCase {
  const char* name;
  Episode episode;
  const char* hrg;
  const char* pairInvest;  // spell "PINV"
  const char* pairTreat;   // spell "PTRE"
  const char* errors;
  const char* investAfter;
  const char* treatAfter;
};

TEST_F(EMProcessorTest, GroupsEachAttendanceFromItsLowestPair) {
  // The smallest HRG among the pairs wins: 01 with 01 gives VB03Z and 02 with 02 gives VB02Z, so
  // the row holding both reports 02, 02. One missing side is filled in, 24 for the investigation
  // or 99 for the treatment, and written back; when both are missing, both are reported blank and
  // neither is filled. A patient group replaces only an HRG the pair has found: 10 turns VB03Z
  // into VB11Z, but the pair 02, 01 has no entry and stays UZ01Z.
  const GroupingCase cases[] = {
      {"one pair", BuildEpisode({{"Age", "25"}}, {{"Invest", {"01"}}, {"Treat", {"01"}}}), "VB03Z",
       "01", "01", "", "01", "01"},
      {"first holding entry of the group",
       BuildEpisode({{"Age", "5"}}, {{"Invest", {"01"}}, {"Treat", {"01"}}}), "VB01Z", "01", "01",
       "", "01", "01"},
      {"no treatment pairs with 99", BuildEpisode({{"Age", "25"}}, {{"Invest", {"01"}}}), "VB09Z",
       "01", "99", "", "01", "99"},
      {"no investigation pairs 24", BuildEpisode({{"Age", "25"}}, {{"Treat", {"02"}}}), "VB07Z",
       "24", "02", "", "24", "02"},
      {"later pair gives the smaller HRG",
       BuildEpisode({{"Age", "25"}}, {{"Invest", {"01", "02"}}, {"Treat", {"01", "02"}}}), "VB02Z",
       "02", "02", "", "01,02", "01,02"},
      {"equal HRG keeps the first pair",
       BuildEpisode({{"Age", "25"}}, {{"Invest", {"02", "03"}}, {"Treat", {"02", "01"}}}), "VB02Z",
       "02", "02", "", "02,03", "02,01"},
      {"gate holding without an entry passes to the next group",
       BuildEpisode({{"Age", "25"}}, {{"Invest", {"03"}}, {"Treat", {"02"}}}), "VB06Z", "03", "02",
       "", "03", "02"},
      {"no group holds", BuildEpisode({{"Age", "5"}}, {{"Invest", {"03"}}, {"Treat", {"02"}}}),
       "UZ01Z", "<absent>", "<absent>", "", "03", "02"},
      {"pair longer than the stack buffer",
       BuildEpisode({{"Age", "25"}},
                    {{"Invest", {"INVESTIGATION-CODE-BEYOND-32"}}, {"Treat", {"01"}}}),
       "VB08Z", "INVESTIGATION-CODE-BEYOND-32", "01", "", "INVESTIGATION-CODE-BEYOND-32", "01"},
      {"pair not in the table",
       BuildEpisode({{"Age", "25"}}, {{"Invest", {"02"}}, {"Treat", {"01"}}}), "UZ01Z", "<absent>",
       "<absent>", "", "02", "01"},
      {"neither investigation nor treatment", BuildEpisode({{"Age", "25"}}), "UZ01Z", "<absent>",
       "<absent>", "Invest||0|2|0; Treat||0|2|0", "", ""},
      {"empty lists count as none", BuildEpisode({{"Age", "25"}}, {{"Invest", {}}, {"Treat", {}}}),
       "UZ01Z", "<absent>", "<absent>", "Invest||0|2|0; Treat||0|2|0", "", ""},
      {"age missing", BuildEpisode({}, {{"Invest", {"01"}}, {"Treat", {"01"}}}), "UZ01Z",
       "<absent>", "<absent>", "Age|||2|0", "01", "01"},
      {"investigation not in its list",
       BuildEpisode({{"Age", "25"}}, {{"Invest", {"01", "77"}}, {"Treat", {"01"}}}), "UZ01Z",
       "<absent>", "<absent>", "Invest|77|1|3|0", "01,77", "01"},
      {"patient group not in its list",
       BuildEpisode({{"Age", "25"}, {"AEPatGroup", "99"}}, {{"Invest", {"01"}}, {"Treat", {"01"}}}),
       "UZ01Z", "<absent>", "<absent>", "AEPatGroup|99||3|0", "01", "01"},
      {"patient group overrides",
       BuildEpisode({{"Age", "25"}, {"AEPatGroup", "10"}}, {{"Invest", {"01"}}, {"Treat", {"01"}}}),
       "VB11Z", "01", "01", "", "01", "01"},
      {"patient group giving UZ01Z leaves the result",
       BuildEpisode({{"Age", "25"}, {"AEPatGroup", "20"}}, {{"Invest", {"01"}}, {"Treat", {"01"}}}),
       "VB03Z", "01", "01", "", "01", "01"},
      {"patient group without a holding entry",
       BuildEpisode({{"Age", "25"}, {"AEPatGroup", "30"}}, {{"Invest", {"01"}}, {"Treat", {"01"}}}),
       "VB03Z", "01", "01", "", "01", "01"},
      {"patient group never supplies a missing HRG",
       BuildEpisode({{"Age", "25"}, {"AEPatGroup", "10"}}, {{"Invest", {"02"}}, {"Treat", {"01"}}}),
       "UZ01Z", "<absent>", "<absent>", "", "02", "01"},
  };
  for (const GroupingCase& row : cases) {
    SCOPED_TRACE(row.name);
    Spell spell;
    spell.episodes.push_back(row.episode);
    // Process returns true even for rows that end in UZ01Z; a failure to group shows in the
    // success flags instead.
    ASSERT_TRUE(mode_.Process(spell));
    const Episode& episode = spell.episodes[0];
    EXPECT_EQ(ItemText(episode, "HRG"), row.hrg);
    EXPECT_EQ(ItemText(spell, "PINV"), row.pairInvest);
    EXPECT_EQ(ItemText(spell, "PTRE"), row.pairTreat);
    EXPECT_EQ(DescribeErrors(episode.errors), row.errors);
    EXPECT_EQ(JoinArray(episode, "Invest"), row.investAfter);
    EXPECT_EQ(JoinArray(episode, "Treat"), row.treatAfter);
    // Wrapped in std::string because != on two char pointers would compare addresses, not text.
    const bool grouped = std::string(row.hrg) != "UZ01Z";
    EXPECT_EQ(episode.success, grouped);
    EXPECT_EQ(spell.success, grouped);
    // What is wrong with an attendance is filed on its episode, so the spell's own error list
    // stays empty.
    EXPECT_TRUE(spell.errors.empty());
  }
}

TEST_F(EMProcessorTest, SpellSucceedsOnlyWhenEveryEpisodeDoes) {
  Spell empty;
  EXPECT_TRUE(mode_.Process(empty));
  EXPECT_TRUE(empty.success);

  Spell spell;
  spell.episodes.push_back(BuildEpisode({{"Age", "25"}}, {{"Invest", {"01"}}, {"Treat", {"01"}}}));
  spell.episodes.push_back(BuildEpisode({{"Age", "25"}}));
  EXPECT_TRUE(mode_.Process(spell));
  EXPECT_TRUE(spell.episodes[0].success);
  EXPECT_FALSE(spell.episodes[1].success);
  EXPECT_EQ(ItemText(spell.episodes[1], "HRG"), "UZ01Z");
  EXPECT_FALSE(spell.success);
}

TEST_F(EMProcessorTest, FieldListsHoldEachNameOnceAfterEveryInit) {
  // Four lists separated by " / ", of which the first and third are empty. The second Init must
  // rebuild them; appending would repeat each name.
  const std::string expected = " / Age,AEPatGroup,Invest,Treat /  / HRG";
  EXPECT_EQ(testing::DescribeFieldLists(mode_), expected);
  ASSERT_TRUE(mode_.Init(data_));
  EXPECT_EQ(testing::DescribeFieldLists(mode_), expected);
}

TEST(EMProcessorInitTest, FailsWithoutEachRequirementAndThenRefusesToGroup) {
  // Each entry names one requirement and the change that takes it away; the last argument is the
  // error text expected when grouping is then refused.
  testing::ExpectInitFailsWithout(
      [] { return std::make_unique<EMProcessor>(); },
      {
          {"setting EM", testing::WithoutSetting("EM")},
          {"kind Combination", testing::WithoutKind("EM", "Combination")},
          {"kind AEPatGroup", testing::WithoutKind("EM", "AEPatGroup")},
          {"code list Approach", testing::WithoutCodeList("Approach")},
          {"code list Site", testing::WithoutCodeList("Site")},
      },
      "Emergency Medicine Processor has not been initialised");
}

TEST_F(EMProcessorTest, ResponseCarriesTheHrgAndTheRequestedPair) {
  // PINV and PTRE are items of the spell, asked for by name in ExtraSpellItems. The whole text is
  // compared, so the order of the keys matters too.
  const std::string response = testing::ProcessJson(
      mode_, R"({"Group":"EM","ExtraSpellItems":["PINV","PTRE"],"Spell":{"Id":"s1","Episodes":[)"
             R"({"Id":"e1","Age":"25","Invest":["01","02"],"Treat":["01","02"]}]}})");
  EXPECT_EQ(response, R"({"Success":true,"Id":"s1","PINV":"02","PTRE":"02","Episodes":[)"
                      R"({"Id":"e1","Success":true,"HRG":"VB02Z"}]})");
}

TEST_F(EMProcessorTest, ResponseReportsBothBlankSidesOfThePair) {
  const std::string response = testing::ProcessJson(
      mode_, R"({"Group":"EM","Spell":{"Id":"s1","Episodes":[{"Id":"e1","Age":"25"}]}})");
  EXPECT_EQ(response,
            R"({"Success":false,"Id":"s1","Episodes":[{"Id":"e1","Success":false,"Errors":[)"
            R"({"Field":"Invest","Message":"is blank","Value":"","Index":"0"},)"
            R"({"Field":"Treat","Message":"is blank","Value":"","Index":"0"}],"HRG":"UZ01Z"}]})");
}

}  // namespace
}  // namespace hrg
