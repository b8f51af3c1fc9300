// Single-episode spells through the whole episode pipeline: every candidate
// source, every failure path, durations and the spell output on the episode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apcfixture.h"

namespace hrg {
namespace {

using testing::ErrorKeys;
using testing::MakeEpisode;
using Items = std::vector<std::pair<std::string, std::string>>;

using ApcEpisodeTest = testing::ApcModeTest;

// One row is one single-episode spell and what grouping it must leave behind. Codes keep the order
// given, so the first diagnosis is the primary one.
struct SourceCase {
  const char* name;
  std::vector<std::string> diagnoses;
  std::vector<std::string> procedures;
  Items items;  // replace or add string items; value "-" removes the item
  const char* hrg;
  const char* flag;  // null: no "GroupingMethodFlag"
  // Expected of the episode and of the spell alike, because the spell holds just this one episode.
  bool success;
  // The exact "field:messageId" list on the episode, in order. It may be empty for a failed row
  // too: R99X gives a chapter U candidate without an error code, so the episode fails with nothing
  // recorded.
  std::vector<std::string> errors;
};

// Runs each row through the whole of Process, so a row checks the steps together: validation,
// candidate derivation, the choice between candidates and the final success state.
TEST_F(ApcEpisodeTest, CandidateSourcesAndFailurePaths) {
  // The rows lean on the ranks and triggers of the fixture. H221 has rank 2 and K401 rank 4, so
  // K401 decides and gives ED28A although it comes second. T300 gives JD07Z as a plain diagnosis
  // and JB07Z as a burn, and the burn wins; T312 as second diagnosis refines that to JB03Z. X996
  // leaves the valid candidate EB10A in place, yet its unbundled UZ01Z fails the episode.
  const SourceCase cases[] = {
      {"diagnosis", {"I219"}, {}, {}, "EB10A", "D", true, {}},
      {"procedure before diagnosis", {"I219"}, {"W371"}, {}, "HN12A", "P", true, {}},
      {"highest-ranked procedure", {"I219"}, {"H221", "K401"}, {}, "ED28A", "P", true, {}},
      {"trauma before procedure", {"S720"}, {"W371"}, {}, "VA05Z", "M", true, {}},
      {"trauma refined by its procedure", {"S720"}, {"W462", "W461"}, {}, "VA01Z", "M", true, {}},
      {"burns", {"T300"}, {}, {}, "JB07Z", "B", true, {}},
      {"burns refined", {"T300", "T312"}, {}, {}, "JB03Z", "B", true, {}},
      {"burns unspecified (UZ15)", {"T309"}, {}, {}, "UZ01Z", "U", false, {"Diagnosis:19"}},
      {"procedure before global exception", {"A419"}, {"H221"}, {}, "FE20Z", "P", true, {}},
      {"global exception alone", {"A419"}, {}, {}, "WJ06A", "G", true, {}},
      {"global exception of chapter U", {"B200"}, {}, {}, "UZ01Z", "U", false, {"EPISODE:1"}},
      {"invalid primary diagnosis (UZ01)", {"R69X"}, {}, {}, "UZ01Z", "U", false, {"Diagnosis:4"}},
      {"poorly coded primary diagnosis (UZ02)",
       {"R688"},
       {},
       {},
       "UZ01Z",
       "U",
       false,
       {"Diagnosis:5"}},
      {"diagnosis conflicts with age (UZ03)",
       {"P070"},
       {},
       {},
       "UZ01Z",
       "U",
       false,
       {"Diagnosis:17"}},
      {"diagnosis conflicts with site (UZ04)",
       {"M796"},
       {},
       {},
       "UZ01Z",
       "U",
       false,
       {"Diagnosis:18"}},
      {"invalid procedure (UZ05)", {"I219"}, {"X999"}, {}, "UZ01Z", "U", false, {"Procedure:11"}},
      {"poorly coded procedure (UZ06)",
       {"I219"},
       {"X998"},
       {},
       "UZ01Z",
       "U",
       false,
       {"Procedure:12"}},
      {"chapter U candidate blocks the others", {"R99X"}, {"W371"}, {}, "UZ01Z", "U", false, {}},
      {"no candidate at all", {"I10X"}, {}, {}, "UZ01Z", "U", false, {}},
      {"request HRG kept when nothing is derived",
       {"I10X"},
       {},
       {{"HRG", "AA22C"}},
       "AA22C",
       nullptr,
       true,
       {}},
      {"lower-case codes grouped in upper case", {"i219"}, {"w371"}, {}, "HN12A", "P", true, {}},
      {"missing Id", {"I219"}, {}, {{"Id", "-"}}, "UZ01Z", "U", false, {"Id:2"}},
      {"empty Id", {"I219"}, {}, {{"Id", ""}}, "UZ01Z", "U", false, {"Id:2"}},
      {"no diagnosis", {}, {"W371"}, {}, "UZ01Z", "U", false, {"Diagnosis:2"}},
      {"blank first diagnosis", {"", "I219"}, {}, {}, "UZ01Z", "U", false, {"Diagnosis:2"}},
      {"procedure not in OPCS", {"I219"}, {"Q999"}, {}, "UZ01Z", "U", false, {"Procedure:3"}},
      {"missing PROCODET", {"I219"}, {}, {{"PROCODET", "-"}}, "UZ01Z", "U", false, {"PROCODET:2"}},
      {"invalid sex", {"I219"}, {}, {{"SEX", "9"}}, "UZ01Z", "U", false, {"SEX:3"}},
      {"unbundled UZ01Z alone fails the episode", {"I219"}, {"X996"}, {}, "UZ01Z", "U", false, {}},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The defaults form a valid episode, so whatever goes wrong in a row comes from that row's own
    // codes and items.
    Episode input = MakeEpisode("1", c.diagnoses, c.procedures);
    for (const auto& [name, value] : c.items) {
      // The dash keeps two inputs apart: an item that is absent and one that is present but empty.
      // For Id both must end in the same error, Id:2.
      if (value == "-") {
        input.eraseItem(name);
      } else {
        input.item(name) = value;
      }
    }
    Spell spell;
    // The returned reference points into spell.episodes, so the spell has to outlive it. A new
    // spell for each row keeps results from leaking into the next.
    Episode& episode = GroupOne(spell, std::move(input));
    EXPECT_EQ(episode.item("HRG"), c.hrg);
    // A null flag demands that the item is absent, not just empty: a kept request HRG such as
    // AA22C was not chosen by a grouping method.
    if (c.flag) {
      EXPECT_EQ(episode.item("GroupingMethodFlag"), c.flag);
    } else {
      EXPECT_EQ(episode.findItem("GroupingMethodFlag"), nullptr);
    }
    EXPECT_EQ(episode.success, c.success);
    EXPECT_EQ(spell.success, c.success);
    EXPECT_EQ(ErrorKeys(episode), c.errors);
    // Errors found in an episode stay on that episode; the spell fails through its success value
    // alone.
    EXPECT_TRUE(spell.errors.empty());
  }
}

// Looks at the intermediate items behind the final HRG, which the table of sources above doesn't
// show.
TEST_F(ApcEpisodeTest, DerivedItemsOfTheCandidateSteps) {
  Spell spell;
  // W461 has MTPH value 5 and W462 has 2, so W461 becomes the dominant trauma procedure although
  // it is listed later, and its repetition changes nothing. S720 has no PBC1 trigger, which leads
  // to the fallback PBC02U1.
  Episode& trauma = GroupOne(spell, MakeEpisode("1", {"S720"}, {"W462", "W461", "W461"}));
  EXPECT_EQ(trauma.item("DomTraumaProcedure"), "W461");
  EXPECT_EQ(trauma.item("DiagHRG"), "HE11A");
  EXPECT_EQ(trauma.item("ProcHRG"), "HT12A");
  EXPECT_EQ(trauma.item("DGVP"), "W461");
  EXPECT_EQ(trauma.item("PBC"), "PBC02U1");

  // The error must name the primary diagnosis R69X at index "0", a string counted from zero, and
  // not the harmless I10X after it.
  Spell second;
  Episode& invalid = GroupOne(second, MakeEpisode("1", {"R69X", "I10X"}));
  EXPECT_EQ(invalid.item("HRG_ERROR"), "UZ01");
  EXPECT_EQ(invalid.errors.at(0).value, "R69X");
  EXPECT_EQ(invalid.errors.at(0).index, "0");
  EXPECT_EQ(invalid.findItem("TraumaHRG"), nullptr);

  // A PBC sent with the request survives, although I219 would give PBC01A. The fourth spell is the
  // counterpart: the same episode without the item gets the derived value.
  Spell third;
  Episode& classified = GroupOne(third, MakeEpisode("1", {"I219"}, {}, {{"PBC", "PBC99Z"}}));
  EXPECT_EQ(classified.item("PBC"), "PBC99Z");
  Spell fourth;
  EXPECT_EQ(GroupOne(fourth, MakeEpisode("1", {"I219"})).item("PBC"), "PBC01A");
}

// With a blank primary diagnosis the second code stays in lower case, whereas an episode with a
// usable primary diagnosis has its lower-case codes grouped in upper case. The error index "0"
// points at the blank entry.
TEST_F(ApcEpisodeTest, BlankFirstDiagnosisLeavesTheCodesAsGiven) {
  Spell spell;
  Episode& episode = GroupOne(spell, MakeEpisode("1", {"", "i219"}));
  EXPECT_EQ(episode.arrayItem("Diagnosis"), (std::vector<std::string>{"", "i219"}));
  EXPECT_EQ(episode.errors.at(0).index, "0");
}

// Follows a duration through its stages: the value as given, the value after other days are taken
// off, the list of parts, and the value reported.
TEST_F(ApcEpisodeTest, ReducedDurationAndReportingDuration) {
  struct Case {
    const char* name;
    Items items;
    // The duration before any subtraction; an unusable one such as "x1" has already become "0"
    // here.
    const char* epiDurValue;
    // What remains after critical care, rehabilitation and palliative days: 10 - 3 - 2 = 5, while
    // 2 - 5 stops at 0.
    const char* epiDur;
    // In order: remaining duration, critical care days, rehabilitation days, palliative days.
    // Missing critical care or rehabilitation days stay an empty string, but missing palliative
    // days are listed as "0".
    std::vector<std::string> durations;
    // Equals the remaining duration, except that a zero is raised to "1" unless CLASSPAT is 2,
    // where it stays "0".
    const char* reporting;
  };
  const Case cases[] = {
      {"days subtracted",
       {{"EpiDur", "10"}, {"CRITICALCAREDAYS", "3"}, {"REHABILITATIONDAYS", "2"}},
       "10",
       "5",
       {"5", "3", "2", "0"},
       "5"},
      {"never below zero, ordinary admission reports one day",
       {{"EpiDur", "2"}, {"CRITICALCAREDAYS", "5"}},
       "2",
       "0",
       {"0", "5", "", "0"},
       "1"},
      {"day case reports zero",
       {{"EpiDur", "2"}, {"CRITICALCAREDAYS", "5"}, {"CLASSPAT", "2"}},
       "2",
       "0",
       {"0", "5", "", "0"},
       "0"},
      {"palliative days subtracted and listed",
       {{"EpiDur", "20"}, {"SPCDAYS", "4"}},
       "20",
       "16",
       {"16", "", "", "4"},
       "16"},
      {"invalid duration repaired first", {{"EpiDur", "x1"}}, "0", "0", {"0", "", "", "0"}, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode input = MakeEpisode("1", {"I219"});
    for (const auto& [name, value] : c.items) input.item(name) = value;
    Spell spell;
    Episode& episode = GroupOne(spell, std::move(input));
    EXPECT_EQ(episode.item("EpiDurValue"), c.epiDurValue);
    EXPECT_EQ(episode.item("EpiDur"), c.epiDur);
    EXPECT_EQ(episode.arrayItem("EpiDurArray"), c.durations);
    EXPECT_EQ(episode.item("ReportingEpiDur"), c.reporting);
    // The item must exist afterwards even in the rows that don't supply it, since MakeEpisode sets
    // no SPCDAYS.
    ASSERT_NE(episode.findItem("SPCDAYS"), nullptr);
  }
}

// Although the duration is repaired to zero for the calculation, the error has to quote the
// original "x1", and EpiDurV records the failed check as "F".
TEST_F(ApcEpisodeTest, InvalidDurationIsFlagged) {
  Spell spell;
  Episode& episode = GroupOne(spell, MakeEpisode("1", {"I219"}, {}, {{"EpiDur", "x1"}}));
  // Stops the test here if the count is wrong, because the lines below index the first error.
  ASSERT_EQ(episode.errors.size(), 1u);
  EXPECT_EQ(episode.errors[0].field, "EpiDur");
  EXPECT_EQ(episode.errors[0].value, "x1");
  EXPECT_EQ(episode.item("EpiDurV"), "F");
}

// For a spell of one episode the spell-level results are written to the episode itself, so
// outputRecord must be the address of that very element and not of a copy.
TEST_F(ApcEpisodeTest, SingleEpisodeSpellIsCompletedOnTheEpisode) {
  Spell spell;
  Episode input = MakeEpisode("1", {"I219", "I10X", "E119"}, {}, {{"Age", "12"}});
  input.arrayItem("SSC") = {"SSC1"};
  Episode& episode = GroupOne(spell, std::move(input));
  EXPECT_EQ(spell.outputRecord, &episode);
  EXPECT_TRUE(spell.success);
  // Spell items derived from the episode: the first two diagnoses become PDiag and SDiag, age 12
  // gives "Child", and ADMIMETH 11 gives "ELE". Critical care days were not supplied and read "0".
  const std::pair<const char*, const char*> expected[] = {
      {"SpellReportFlag", "1"},  {"EpiCount", "1"},
      {"CRITICALCAREDAYS", "0"}, {"PDiag", "I219"},
      {"SDiag", "I10X"},         {"PSSCLASSPAT", "1"},
      {"PSSAge", "12"},          {"SpellReportingEpiDur", "3"},
      {"SpellEpiDurValue", "3"}, {"AgeType", "Child"},
      {"AdmiType", "ELE"},       {"AdmiTypeNE", ""}};
  for (const auto& [name, value] : expected) EXPECT_EQ(episode.item(name), value) << name;
  EXPECT_EQ(episode.arrayItem("SpellSSC"), std::vector<std::string>{"SSC1"});
  // The spell record itself must not receive a second set of these values.
  EXPECT_EQ(spell.findItem("EpiCount"), nullptr);
}

// Spell validation comes after the episode has been grouped, and its failure replaces the HRG
// already chosen.
TEST_F(ApcEpisodeTest, SingleEpisodeSpellFailsItsValidation) {
  Spell spell;
  Episode input = MakeEpisode("1", {"I219"});
  std::vector<Episode> episodes;
  episodes.push_back(std::move(input));
  testing::FillSpell(spell, std::move(episodes));
  // FillSpell sets the Id, so it has to be removed between filling and processing; GroupOne does
  // both at once and leaves no room for that.
  spell.eraseItem("Id");
  ASSERT_TRUE(apc.Process(spell));
  Episode& episode = spell.episodes.front();
  EXPECT_EQ(ErrorKeys(spell), std::vector<std::string>{"Id:2"});
  EXPECT_EQ(episode.item("HRG"), "UZ01Z");
  EXPECT_EQ(episode.item("GroupingMethodFlag"), "U");
  // The copy into "SpellSSC" happened before validation overrode the HRG.
  EXPECT_NE(episode.findArrayItem("SpellSSC"), nullptr);
  EXPECT_FALSE(episode.success);
  EXPECT_FALSE(spell.success);
  // The diagnosis candidate is still there, which shows that grouping had run and that just the
  // final HRG was overridden.
  EXPECT_EQ(episode.item("DiagHRG"), "EB10A");
}

}  // namespace
}  // namespace hrg
