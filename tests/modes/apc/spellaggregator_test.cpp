/*
 * Tests the aggregator on its own, without the grouping steps that normally run before it. The
 * fixture binds it to the reference data, each test fills a spell, and Apply then writes the
 * merged items and errors into that same spell. A test therefore has to supply what earlier steps
 * would leave behind, such as "EpiDurValue" or the joined procedures with their owners.
 */
#include "modes/apc/spellaggregator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apcfixture.h"

namespace hrg {
namespace {

class SpellAggregatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::BuildApcReferenceData(data);
    ASSERT_TRUE(aggregator.Init(data));
  }

  // Joins the episodes' procedures as the spell grouping does (no blanks here).
  static void JoinProcedures(Spell& spell) {
    for (Episode& episode : spell.episodes) {
      for (const std::string& code : episode.arrayItem("Procedure")) {
        spell.arrayItem("Procedure").push_back(code);
        // Points into spell.episodes, so all episodes must be in place before this runs.
        spell.procedureEpisodes.push_back(&episode);
      }
    }
  }

  ReferenceData data;
  SpellAggregator aggregator;
};

TEST_F(SpellAggregatorTest, DurationSumsOverManyEpisodesDoNotOverflow) {
  // 30000 times 99999 is 2,999,970,000, which is above the 32-bit signed limit of 2,147,483,647.
  constexpr int kEpisodes = 30000;
  Spell spell;
  spell.episodes.resize(kEpisodes);
  for (Episode& episode : spell.episodes) {
    episode.item("EpiDur") = "99999";
    episode.item("EpiDurValue") = "99999";
    episode.item("CRITICALCAREDAYS") = "99999";
    episode.arrayItem("Diagnosis") = {"I10X"};
  }
  aggregator.Apply(spell);
  const std::string expected = std::to_string(99999LL * kEpisodes);
  EXPECT_EQ(spell.item("EpiDur"), expected);
  EXPECT_EQ(spell.item("SpellEpiDurValue"), expected);
  EXPECT_EQ(spell.item("CRITICALCAREDAYS"), expected);
}

TEST_F(SpellAggregatorTest, ZeroEpisodeSpellGetsOnlyTheError) {
  Spell spell;
  aggregator.Apply(spell);
  ASSERT_EQ(spell.errors.size(), 1u);
  EXPECT_EQ(spell.errors[0].field, "SPELL");
  EXPECT_EQ(spell.errors[0].messageId, kMsgFreeText);
  EXPECT_EQ(spell.errors[0].value, "Zero episode spell");
  EXPECT_EQ(spell.itemCount(), 0u);
  EXPECT_EQ(spell.arrayItemCount(), 0u);
}

TEST_F(SpellAggregatorTest, EpisodesWithoutDiagnosesOrOptionalItems) {
  // A failed episode may have no diagnoses; NEOCARE is optional. Nothing is
  // read from an empty list and an absent item is not invented on the spell.
  Spell spell;
  testing::FillSpell(spell, {testing::MakeEpisode("1", {}), testing::MakeEpisode("2", {})});
  aggregator.Apply(spell);
  // With no diagnosis at all the merged list holds one blank entry and is not empty.
  EXPECT_EQ(spell.arrayItem("Diagnosis"), std::vector<std::string>{""});
  EXPECT_EQ(spell.findItem("PDiag"), nullptr);
  EXPECT_EQ(spell.findItem("NEOCARE"), nullptr);
  EXPECT_EQ(spell.item("SEX"), "1");
  EXPECT_EQ(spell.episodes[0].item("SpellReportFlag"), "1");
}

TEST_F(SpellAggregatorTest, UnpairedProcedureEntriesAreNotRead) {
  Spell spell;
  testing::FillSpell(spell, {testing::MakeEpisode("1", {"K590"}, {"W371"}),
                             testing::MakeEpisode("2", {"I219"}, {"W371"})});
  JoinProcedures(spell);
  // Leaves two procedure codes with no owners, so looking up an owner by the code's index would
  // run past the end.
  spell.procedureEpisodes.pop_back();
  spell.procedureEpisodes.pop_back();
  aggregator.Apply(spell);
  // Without a readable dominant procedure the diagnosis ranks decide.
  EXPECT_EQ(spell.item("PDiag"), "I219");
}

TEST_F(SpellAggregatorTest, UnboundAggregatorDoesNothing) {
  SpellAggregator unbound;
  // A spell without episodes makes a bound aggregator file an error, so an empty error list shows
  // that Apply did nothing, both before Init and after Init has failed.
  Spell spell;
  unbound.Apply(spell);
  EXPECT_TRUE(spell.errors.empty());
  ReferenceData empty;
  EXPECT_FALSE(unbound.Init(empty));
  unbound.Apply(spell);
  EXPECT_TRUE(spell.errors.empty());
}

}  // namespace
}  // namespace hrg
