#include "modes/criticalcare/acc.h"

#include <gtest/gtest.h>

#include <string>

#include "records/datarecord.h"
#include "support/emaccrenalfixture.h"

namespace hrg {
namespace {

using testing::BuildEmAccRenalFixture;
using testing::BuildEpisode;
using testing::DescribeErrors;
using testing::ItemText;
using testing::JoinArray;

class ACCProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildEmAccRenalFixture(data_);
    ASSERT_TRUE(mode_.Init(data_));
  }

  Episode ProcessOne(const Episode& episode) {
    Spell spell;
    spell.episodes.push_back(episode);
    EXPECT_TRUE(mode_.Process(spell));
    EXPECT_TRUE(spell.errors.empty());
    EXPECT_EQ(spell.success, spell.episodes[0].success);
    return spell.episodes[0];
  }

  ReferenceData data_;
  ACCProcessor mode_;
};

struct GroupingCase {
  const char* name;
  Episode episode;
  const char* hrg;
  const char* errors;
};

TEST_F(ACCProcessorTest, GroupsThePeriodByItsUnitFunction) {
  const GroupingCase cases[] = {
      {"plain unit function", BuildEpisode({{"ACC_CCUF", "01"}}), "XC07Z", ""},
      {"rule reads ARSD as the fourth day element",
       BuildEpisode({{"ACC_CCUF", "02"}, {"ARSD", "1"}}), "XC01Z", ""},
      {"BRSD is the third element, not the fourth",
       BuildEpisode({{"ACC_CCUF", "02"}, {"BRSD", "1"}}), "XC06Z", ""},
      {"dominant procedure is passed over",
       BuildEpisode({{"ACC_CCUF", "05"}, {"DGVP", "X991"}}, {{"Procedure", {"X991"}}}), "XC06Z",
       ""},
      {"entry with UZ13", BuildEpisode({{"ACC_CCUF", "03"}}), "UZ01Z", "ACC_CCUF|03||16|0"},
      {"unit function missing", BuildEpisode({}), "UZ01Z", "ACC_CCUF|||2|0"},
      {"unit function not in its list", BuildEpisode({{"ACC_CCUF", "09"}}), "UZ01Z",
       "ACC_CCUF|09||3|0"},
      {"valid unit function without a trigger", BuildEpisode({{"ACC_CCUF", "04"}}), "<absent>", ""},
      {"day count not in its list", BuildEpisode({{"ACC_CCUF", "01"}, {"LSD", "x"}}), "UZ01Z",
       "LSD|x||3|0"},
  };
  for (const GroupingCase& row : cases) {
    SCOPED_TRACE(row.name);
    const Episode episode = ProcessOne(row.episode);
    EXPECT_EQ(ItemText(episode, "HRG"), row.hrg);
    EXPECT_EQ(DescribeErrors(episode.errors), row.errors);
    EXPECT_EQ(episode.success, std::string(row.errors).empty());
  }
}

struct DayCase {
  const char* name;
  Episode episode;
  const char* days;  // "Calc_CC_Days"
  const char* flag;
};

Episode Period(const char* start, const char* discharge, testing::RecordItems counts = {}) {
  Episode episode = BuildEpisode(counts);
  episode.item("ACC_CCUF") = "01";
  if (start) episode.item("CC_Start_Date") = start;
  if (discharge) episode.item("CC_Discharge_Date") = discharge;
  return episode;
}

TEST_F(ACCProcessorTest, CountsCalendarDaysAndFlagsInconsistentCounts) {
  const DayCase cases[] = {
      {"same day", Period("20220301", "20220301"), "1", "<absent>"},
      {"across 29 February", Period("20200228", "20200301"), "3", "<absent>"},
      {"across the end of February", Period("20210228", "20210301"), "2", "<absent>"},
      {"across centuries", Period("19991231", "20000101"), "2", "<absent>"},
      {"discharge before start", Period("20220302", "20220301"), "-1", "F"},
      {"start with separators counts as no difference", Period("2022-03-01", "20220310"), "1",
       "<absent>"},
      {"part that is no number counts as no difference", Period("2022AB01", "20220310"), "1",
       "<absent>"},
      {"30 February", Period("20220230", "20220301"), "-1", "F"},
      {"29 February of a common year", Period("20210229", "20210301"), "-1", "F"},
      {"29 February 2000", Period("20000229", "20000301"), "2", "<absent>"},
      {"29 February 1900", Period("19000229", "19000301"), "-1", "F"},
      {"year 1582", Period("15821231", "15830101"), "-1", "F"},
      {"discharge missing", Period("20220301", nullptr), "-1", "F"},
      {"start empty", Period("", "20220301"), "-1", "F"},
      {"level days above the period",
       Period("20220301", "20220304", {{"CCL2D", "3"}, {"CCL3D", "2"}}), "4", "F"},
      {"respiratory days above level days",
       Period("20220301", "20220310", {{"BRSD", "2"}, {"ARSD", "2"}, {"CCL2D", "3"}}), "10", "F"},
      {"counts within the period",
       Period("20220301", "20220305", {{"BRSD", "1"}, {"CCL2D", "2"}, {"CCL3D", "1"}}), "5",
       "<absent>"},
  };
  for (const DayCase& row : cases) {
    SCOPED_TRACE(row.name);
    const Episode episode = ProcessOne(row.episode);
    EXPECT_EQ(ItemText(episode, "Calc_CC_Days"), row.days);
    EXPECT_EQ(ItemText(episode, "Flag"), row.flag);
  }
}

TEST_F(ACCProcessorTest, DayProblemsOnlyFlagTheEpisode) {
  const Episode episode = ProcessOne(Period("20220302", "20220301", {{"CCL2D", "5"}}));
  EXPECT_TRUE(episode.success);
  EXPECT_EQ(ItemText(episode, "HRG"), "XC07Z");
  EXPECT_TRUE(episode.errors.empty());
}

TEST_F(ACCProcessorTest, RepairsInvalidSummedCountsToZero) {
  const Episode episode = ProcessOne(Period(
      "20220301", "20220301", {{"BRSD", "x"}, {"ARSD", "9"}, {"CCL2D", "1"}, {"CCL3D", ""}}));
  EXPECT_EQ(DescribeErrors(episode.errors), "BRSD|x||3|0; ARSD|9||3|0");
  EXPECT_EQ(ItemText(episode, "BRSD"), "0");
  EXPECT_EQ(ItemText(episode, "ARSD"), "0");
  EXPECT_EQ(ItemText(episode, "CCL3D"), "");
  EXPECT_EQ(ItemText(episode, "Flag"), "<absent>");  // "9" would exceed the one day
  EXPECT_EQ(ItemText(episode, "HRG"), "UZ01Z");
}

TEST_F(ACCProcessorTest, DayArrayFollowsTheFixedLayoutAndIsAppended) {
  Episode input = BuildEpisode({{"ACC_CCUF", "01"},
                                {"BCSD", "1"},
                                {"BRSD", "2"},
                                {"RSD", "3"},
                                {"LSD", "4"},
                                {"CCL3D", "5"}},
                               {{"ACCDays", {"earlier"}}});
  const Episode episode = ProcessOne(input);
  EXPECT_EQ(JoinArray(episode, "ACCDays"), "earlier,1,,2,,3,,,4,,5");
  // Building the array creates none of the missing counts; the day check
  // reads (and so creates) only the four it sums.
  for (const char* name : {"ACSD", "NSD", "DSD"}) {
    EXPECT_EQ(episode.findItem(name), nullptr) << name;
  }
  EXPECT_EQ(ItemText(episode, "ARSD"), "");
  EXPECT_EQ(ItemText(episode, "CCL2D"), "");
}

TEST_F(ACCProcessorTest, SpellSucceedsOnlyWhenEveryEpisodeDoes) {
  Spell empty;
  EXPECT_TRUE(mode_.Process(empty));
  EXPECT_TRUE(empty.success);

  Spell spell;
  spell.episodes.push_back(BuildEpisode({{"ACC_CCUF", "01"}}));
  spell.episodes.push_back(BuildEpisode({{"ACC_CCUF", "03"}}));
  EXPECT_TRUE(mode_.Process(spell));
  EXPECT_TRUE(spell.episodes[0].success);
  EXPECT_FALSE(spell.episodes[1].success);
  EXPECT_FALSE(spell.success);
}

TEST_F(ACCProcessorTest, FieldListsHoldEachNameOnceAfterEveryInit) {
  const std::string expected =
      " / ACC_CCUF,BCSD,ACSD,BRSD,ARSD,RSD,NSD,DSD,LSD,CCL2D,CCL3D,CC_Start_Date,"
      "CC_Discharge_Date /  / HRG,Calc_CC_Days,Flag";
  EXPECT_EQ(testing::DescribeFieldLists(mode_), expected);
  ASSERT_TRUE(mode_.Init(data_));
  EXPECT_EQ(testing::DescribeFieldLists(mode_), expected);
}

TEST(ACCProcessorInitTest, FailsWithoutEachRequirementAndThenRefusesToGroup) {
  testing::ExpectInitFailsWithout([] { return std::make_unique<ACCProcessor>(); },
                                  {
                                      {"setting ACC1", testing::WithoutSetting("ACC1")},
                                      {"kind ACC_CCUF", testing::WithoutKind("ACC1", "ACC_CCUF")},
                                      {"code list Approach", testing::WithoutCodeList("Approach")},
                                      {"code list Site", testing::WithoutCodeList("Site")},
                                  },
                                  "Adult Critical Care Processor has not been initialised");
}

TEST_F(ACCProcessorTest, ResponseCarriesHrgDaysAndFlag) {
  const std::string response = testing::ProcessJson(
      mode_, R"({"Group":"ACC","Spell":{"Id":"s1","Episodes":[{"Id":"e1","ACC_CCUF":"01",)"
             R"("CC_Start_Date":"20220302","CC_Discharge_Date":"20220301"}]}})");
  EXPECT_EQ(response,
            R"({"Success":true,"Id":"s1","Episodes":[)"
            R"({"Id":"e1","Success":true,"HRG":"XC07Z","Calc_CC_Days":"-1","Flag":"F"}]})");
}

}  // namespace
}  // namespace hrg
