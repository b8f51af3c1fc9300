/*
 * Sends spells through a RenalProcessor and compares the HRG, the errors, the RenalBBV array and
 * the success flags with expected text. The fixture fills reference data and initialises the mode
 * before each of its tests, Dialysis builds the incoming episodes, and the describing helpers turn
 * results into strings. Two tests go through ProcessJson instead, to see the response as a caller
 * does. The two tests outside the fixture use modes whose Init failed or never ran.
 */
#include "modes/renal.h"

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

class RenalProcessorTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs on a mode that
  // failed to initialise.
  void SetUp() override {
    BuildEmAccRenalFixture(data_);
    ASSERT_TRUE(mode_.Init(data_));
  }

  // Declared before mode_ and so destroyed after it: the mode never outlives the data it was
  // initialised from.
  ReferenceData data_;
  RenalProcessor mode_;
};

// A valid dialysis record of modality `modality`, plus `extra` items.
Episode Dialysis(const char* modality, testing::RecordItems extra = {},
                 testing::RecordArrayItems arrays = {}) {
  // The extra items go in first because an item already present wins over a later insertItem: with
  // {"RenalSite", "Q"} the site stays Q although H is inserted below, and the error expected for
  // it names Q.
  Episode episode = BuildEpisode(extra, arrays);
  episode.insertItem("Age", "70");
  episode.insertItem("RenalMod", modality);
  episode.insertItem("RenalSite", "H");
  return episode;
}

struct GroupingCase {
  const char* name;
  Episode episode;
  // "<absent>" means that the episode has no HRG item. That is not a failure by itself: modalities
  // XX and ZZ expect no HRG, no errors and success.
  const char* hrg;
  const char* errors;
  // The statuses are appended in the order HCV, HBV, HIV, with an empty element for a blank one.
  // An existing X followed by HCV UNK therefore gives "X,UNK,,".
  const char* viruses;  // "RenalBBV" afterwards
};

TEST_F(RenalProcessorTest, GroupsTheRecordByItsModality) {
  // In the two rows with site Q the search still has its say: PD adds its own error after the
  // site's, while HD, which would give LD01A alone, ends as UZ01Z. Virus statuses are upper-cased
  // before the check, so maybe is reported as MAYBE, but RenalAccess avf is reported as given.
  const GroupingCase cases[] = {
      {"no virus status", Dialysis("HD"), "LD01A", "", ",,"},
      {"hepatitis C is the first virus element", Dialysis("HD", {{"HCV", "POS"}}), "LD03A", "",
       "POS,,"},
      {"lower-case hepatitis B is upper-cased first",
       Dialysis("HD", {{"HBV", "pos"}, {"HIV", "neg"}}), "LD04A", "", ",POS,NEG"},
      {"earlier virus elements are kept", Dialysis("HD", {{"HCV", "UNK"}}, {{"RenalBBV", {"X"}}}),
       "LD01A", "", "X,UNK,,"},
      {"entry with UZ14", Dialysis("PD"), "UZ01Z", "RenalMod|PD||13|0", ",,"},
      {"chapter U entry with another error", Dialysis("XX"), "<absent>", "", ",,"},
      {"valid modality without a trigger", Dialysis("ZZ"), "<absent>", "", ",,"},
      {"failed validation keeps the search's UZ14", Dialysis("PD", {{"RenalSite", "Q"}}), "UZ01Z",
       "RenalSite|Q||3|0; RenalMod|PD||13|0", ",,"},
      {"failed validation discards the search's HRG", Dialysis("HD", {{"RenalSite", "Q"}}), "UZ01Z",
       "RenalSite|Q||3|0", ",,"},
      {"modality missing", BuildEpisode({{"Age", "70"}, {"RenalSite", "H"}}), "UZ01Z",
       "RenalMod|||2|0", ",,"},
      {"age missing", BuildEpisode({{"RenalMod", "HD"}, {"RenalSite", "H"}}), "UZ01Z", "Age|||2|0",
       ",,"},
      {"virus status not in its list", Dialysis("HD", {{"HIV", "maybe"}}), "UZ01Z",
       "HIV|MAYBE||3|0", ",,MAYBE"},
      {"access not in its list", Dialysis("HD", {{"RenalAccess", "avf"}}), "UZ01Z",
       "RenalAccess|avf||3|0", ",,"},
  };
  for (const GroupingCase& row : cases) {
    SCOPED_TRACE(row.name);
    Spell spell;
    spell.episodes.push_back(row.episode);
    // True even for rows with errors; a failed grouping shows only in the success flags and the
    // episode's errors.
    ASSERT_TRUE(mode_.Process(spell));
    const Episode& episode = spell.episodes[0];
    EXPECT_EQ(ItemText(episode, "HRG"), row.hrg);
    EXPECT_EQ(DescribeErrors(episode.errors), row.errors);
    EXPECT_EQ(JoinArray(episode, "RenalBBV"), row.viruses);
    const bool grouped = std::string(row.errors).empty();
    EXPECT_EQ(episode.success, grouped);
    EXPECT_EQ(spell.success, grouped);
    EXPECT_TRUE(spell.errors.empty());
  }
}

TEST_F(RenalProcessorTest, MissingOrBlankOptionalItemsAreKeptEmpty) {
  Spell spell;
  spell.episodes.push_back(Dialysis("HD", {{"RenalAccess", ""}}));
  ASSERT_TRUE(mode_.Process(spell));
  const Episode& episode = spell.episodes[0];
  EXPECT_TRUE(episode.success);
  for (const char* name : {"RenalAccess", "HBV", "HCV", "HIV"}) {
    // A missing item would read "<absent>", so the empty text proves that the item exists, even
    // for the three virus names that Dialysis did not insert here.
    EXPECT_EQ(ItemText(episode, name), "") << name;
  }
}

TEST_F(RenalProcessorTest, SpellWithoutEpisodesIsAnsweredButNotSuccessful) {
  Spell empty;
  EXPECT_TRUE(mode_.Process(empty));
  // With no episode there is none that failed, yet the spell must not count as grouped.
  EXPECT_FALSE(empty.success);
  EXPECT_TRUE(empty.errors.empty());

  // One failed episode fails the spell but leaves the success of its neighbour alone.
  Spell spell;
  spell.episodes.push_back(Dialysis("HD"));
  spell.episodes.push_back(Dialysis("PD"));
  EXPECT_TRUE(mode_.Process(spell));
  EXPECT_TRUE(spell.episodes[0].success);
  EXPECT_FALSE(spell.episodes[1].success);
  EXPECT_FALSE(spell.success);
}

TEST_F(RenalProcessorTest, FieldListsHoldEachNameOnceAfterEveryInit) {
  const std::string expected = " / RenalMod,RenalSite,RenalAccess,HBV,HCV,HIV,Age /  / HRG";
  EXPECT_EQ(testing::DescribeFieldLists(mode_), expected);
  // A second Init must rebuild the lists; if it appended to them, every name would appear twice.
  ASSERT_TRUE(mode_.Init(data_));
  EXPECT_EQ(testing::DescribeFieldLists(mode_), expected);
}

TEST(RenalProcessorInitTest, FailsWithoutEachRequirementAndThenRefusesToGroup) {
  // Each entry names one piece of reference data and takes it away; the last argument is the error
  // expected when the mode is used after that.
  testing::ExpectInitFailsWithout([] { return std::make_unique<RenalProcessor>(); },
                                  {
                                      {"setting Renal", testing::WithoutSetting("Renal")},
                                      {"kind RenalMod", testing::WithoutKind("Renal", "RenalMod")},
                                      {"code list Approach", testing::WithoutCodeList("Approach")},
                                      {"code list Site", testing::WithoutCodeList("Site")},
                                  },
                                  "Renal Processor has not been initalised");
}

TEST_F(RenalProcessorTest, ResponseReportsTheRenalError) {
  const std::string response =
      testing::ProcessJson(mode_, R"({"Group":"NRD","Spell":{"Id":"s1","Episodes":[)"
                                  R"({"Id":"e1","Age":"70","RenalMod":"PD","RenalSite":"H"}]}})");
  // The PD row of the table above as a caller sees it: the error carries its message text, and
  // UZ01Z is still written although Success is false.
  EXPECT_EQ(response,
            R"({"Success":false,"Id":"s1","Episodes":[{"Id":"e1","Success":false,"Errors":[)"
            R"({"Field":"RenalMod","Message":"UZ14 - Renal (NRD) Error","Value":"PD","Index":""}],)"
            R"("HRG":"UZ01Z"}]})");
}

TEST(RenalProcessorJsonTest, UninitialisedModeReportsAnInternalError) {
  RenalProcessor mode;
  const std::string response =
      testing::ProcessJson(mode, R"({"Group":"NRD","Spell":{"Id":"s1","Episodes":[{"Id":"e1"}]}})");
  // Both errors stand at spell level, the mode's own first and the general one after it, and the
  // episode gets no Errors member.
  EXPECT_EQ(response,
            R"({"Success":false,"Errors":[)"
            R"({"Field":"PLUGIN","Message":"Renal Processor has not been initalised","Value":"",)"
            R"("Index":"","Section":"episode"},)"
            R"({"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"",)"
            R"("Index":"","Section":"episode"}],"Episodes":[{"Id":"e1","Success":false}]})");
}

}  // namespace
}  // namespace hrg
