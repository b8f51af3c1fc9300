#include "modes/apc/spellvalidator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apcfixture.h"

namespace hrg {
namespace {

using testing::ErrorKeys;

struct PairCase {
  const char* name;
  // Per episode: SEX, CLASSPAT, Age, EpiDurValue, Id ("-" leaves the item out).
  std::vector<std::vector<std::string>> episodes;
  bool valid;
  std::vector<std::string> errors;
};

Episode EpisodeOf(const std::vector<std::string>& values) {
  static const char* const kNames[] = {"SEX", "CLASSPAT", "Age", "EpiDurValue", "Id"};
  Episode episode;
  episode.item("ADMIMETH") = "11";
  episode.item("ADMISORC") = "19";
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] != "-") episode.item(kNames[i]) = values[i];
  }
  episode.success = true;
  return episode;
}

class SpellValidatorTest : public ::testing::Test {
 protected:
  SpellValidatorTest() : validator(&data.validationLists) {
    validator.addRule("Id", {}, 0);
    validator.consistentFields = {"SEX", "CLASSPAT", "ADMIMETH", "ADMISORC"};
  }

  ReferenceData data;
  SpellValidator validator;
};

// `count` episodes with identifiers 1, 2, ..., the last one repeating
// `repeated` when it is not empty.
std::vector<std::vector<std::string>> LongSpell(int count, const std::string& repeated = {}) {
  std::vector<std::vector<std::string>> episodes;
  for (int i = 1; i <= count; ++i) {
    const std::string id = i == count && !repeated.empty() ? repeated : std::to_string(i);
    episodes.push_back({"1", "1", "40", "3", id});
  }
  return episodes;
}

TEST_F(SpellValidatorTest, EachPairCheckReportsOncePerSpell) {
  const PairCase cases[] = {
      {"consistent", {{"1", "1", "40", "3", "1"}, {"1", "1", "40", "3", "2"}}, true, {}},
      {"sex changes twice, one error",
       {{"1", "1", "40", "3", "1"},
        {"1", "1", "40", "3", "2"},
        {"2", "1", "40", "3", "3"},
        {"1", "1", "40", "3", "4"}},
       false,
       {"SEX:10"}},
      {"sex then classpat, in field order",
       {{"1", "1", "40", "3", "1"}, {"2", "2", "40", "3", "2"}},
       false,
       {"SEX:10", "CLASSPAT:10"}},
      {"missing in both episodes is inconsistent",
       {{"-", "1", "40", "3", "1"}, {"-", "1", "40", "3", "2"}},
       false,
       {"SEX:10"}},
      {"age falls once over three episodes",
       {{"1", "1", "40", "3", "1"}, {"1", "1", "39", "3", "2"}, {"1", "1", "38", "3", "3"}},
       false,
       {"Age:9"}},
      {"two years allowed after 400 days",
       {{"1", "1", "40", "400", "1"}, {"1", "1", "42", "3", "2"}},
       true,
       {}},
      {"one year allowed after 300 days",
       {{"1", "1", "40", "300", "1"}, {"1", "1", "42", "3", "2"}},
       false,
       {"Age:8"}},
      {"identifiers 1 2 1",
       {{"1", "1", "40", "3", "1"}, {"1", "1", "40", "3", "2"}, {"1", "1", "40", "3", "1"}},
       false,
       {"Id:6"}},
      {"identifier repeated three times, one error",
       {{"1", "1", "40", "3", "1"}, {"1", "1", "40", "3", "1"}, {"1", "1", "40", "3", "1"}},
       false,
       {"Id:6"}},
      // Past sixteen identifiers the search changes its form, not its answer.
      {"forty distinct identifiers", LongSpell(40), true, {}},
      {"last of forty repeats an early one", LongSpell(40, "3"), false, {"Id:6"}},
      {"last of forty repeats a late one", LongSpell(40, "38"), false, {"Id:6"}},
      {"last of ten repeats one", LongSpell(10, "9"), false, {"Id:6"}},
      {"episode without Id is neither compared nor added",
       {{"1", "1", "40", "3", "1"}, {"1", "1", "40", "3", "-"}, {"1", "1", "40", "3", "1"}},
       true,
       {}},
      {"missing age stops at once",
       {{"1", "1", "40", "3", "1"}, {"2", "1", "-", "3", "2"}, {"1", "2", "30", "3", "3"}},
       false,
       {"SEX:10", "Age:1"}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    Spell spell;
    spell.item("Id") = "S";
    for (const auto& values : c.episodes) spell.episodes.push_back(EpisodeOf(values));
    EXPECT_EQ(ValidateSpell(validator, spell), c.valid);
    EXPECT_EQ(ErrorKeys(spell), c.errors);
    for (const ErrorEntry& error : spell.errors) EXPECT_EQ(error.section, kSectionEpisode);
  }
}

TEST_F(SpellValidatorTest, MissingAgeIsFreeTextAndSkipsTheSpellRules) {
  Spell spell;  // no spell Id: the spell rule would add "is blank"
  spell.episodes.push_back(EpisodeOf({"1", "1", "40", "3", "1"}));
  spell.episodes.push_back(EpisodeOf({"1", "1", "-", "3", "2"}));
  EXPECT_FALSE(validator.ValidateWholeSpell(spell));
  ASSERT_EQ(spell.errors.size(), 1u);
  EXPECT_EQ(spell.errors[0].messageId, kMsgFreeText);
  EXPECT_EQ(spell.errors[0].value, "Age must be present in every episode");
  EXPECT_EQ(spell.findItem("Id"), nullptr);
}

TEST_F(SpellValidatorTest, EpisodeCountLimitsAndTheSpellIdRule) {
  struct CountCase {
    const char* name;
    size_t episodes;
    bool withSpellId;
    std::vector<std::string> errors;
  };
  const CountCase cases[] = {
      {"87 episodes", 87, true, {}},
      {"88 episodes, the other checks still run", 88, false, {":7", "Id:2"}},
      {"no episodes", 0, false, {":7", "Id:2"}},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    Spell spell;
    if (c.withSpellId) spell.item("Id") = "S";
    for (size_t i = 0; i < c.episodes; ++i) {
      spell.episodes.push_back(EpisodeOf({"1", "1", "40", "3", std::to_string(i + 1)}));
    }
    EXPECT_EQ(ValidateSpell(validator, spell), c.errors.empty());
    EXPECT_EQ(ErrorKeys(spell), c.errors);
    if (!c.withSpellId) {
      ASSERT_NE(spell.findItem("Id"), nullptr);
      EXPECT_EQ(spell.errors.back().section, kSectionSpell);
      EXPECT_EQ(spell.errors.front().section, kSectionEpisode);
    }
  }
}

TEST_F(SpellValidatorTest, AFailedEpisodeFailsTheSpellButTheChecksStillRun) {
  Spell spell;
  spell.item("Id") = "S";
  spell.episodes.push_back(EpisodeOf({"1", "1", "40", "3", "1"}));
  spell.episodes.push_back(EpisodeOf({"2", "1", "40", "3", "2"}));
  spell.episodes[0].success = false;
  EXPECT_FALSE(ValidateSpell(validator, spell));
  EXPECT_EQ(ErrorKeys(spell), std::vector<std::string>{"SEX:10"});
}

}  // namespace
}  // namespace hrg
