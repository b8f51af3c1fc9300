// Unbundled HRGs through the episode pipeline: the codes they consume are
// gone before the procedure-driven HRG is derived.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apcfixture.h"

namespace hrg {
namespace {

using testing::ErrorKeys;
using testing::MakeEpisode;
using Strings = std::vector<std::string>;

using ApcUnbundledTest = testing::ApcModeTest;

// Consumed codes are blanked in place and not erased, so the remaining codes keep their positions.
// The dominant procedure is then picked from what is left.
TEST_F(ApcUnbundledTest, ConsumedCodesNoLongerDriveTheProcedureHrg) {
  struct Case {
    const char* name;
    Strings procedures;
    Strings unbundled;
    Strings remaining;
    const char* dgvp;
    const char* procHrg;
  };
  // A qualifier belongs to the code before it. After X652, both Y534 and Z942 are blanked with it,
  // but in H221, Y534, X652 the qualifier follows H221 and stays. When both codes are consumed, no
  // procedure is left to supply "DGVP" or "ProcHRG".
  const Case cases[] = {
      {"unbundled code consumed", {"X652", "W371"}, {"RD01A"}, {"", "W371"}, "W371", "HN12A"},
      {"its qualifier codes consumed too",
       {"X652", "Y534", "Z942", "H221"},
       {"RD01A"},
       {"", "", "", "H221"},
       "H221",
       "FE20Z"},
      {"qualifier after another code stays",
       {"H221", "Y534", "X652"},
       {"RD01A"},
       {"H221", "Y534", ""},
       "H221",
       "FE20Z"},
      {"both groups, in procedure order", {"X401", "X652"}, {"LE01A", "RD01A"}, {"", ""}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spell spell;
    Episode& episode = GroupOne(spell, MakeEpisode("1", {"I219"}, c.procedures));
    EXPECT_EQ(episode.arrayItem("UnbundledHRG"), c.unbundled);
    EXPECT_EQ(episode.arrayItem("Procedure"), c.remaining);
    // The old list still holds every code, including the consumed ones.
    EXPECT_EQ(episode.arrayItem("ProcedureOld"), c.procedures);
    EXPECT_EQ(episode.itemOrEmpty("DGVP"), c.dgvp);
    EXPECT_EQ(episode.itemOrEmpty("ProcHRG"), c.procHrg);
    EXPECT_TRUE(episode.success);
  }
}

TEST_F(ApcUnbundledTest, DayCountsAndSpecialtyCategories) {
  struct Case {
    const char* name;
    Strings procedures;
    std::vector<std::pair<std::string, std::string>> items;
    Strings unbundled;
    bool success;
  };
  // A day count is appended after "*", and zero, empty and absent rehabilitation days all count as
  // 1. Specialty 316 gives an empty list despite its 4 days, where the same days without that
  // specialty give SD03A*4. In the mixed case X652 gives RD01A, the one specialty search adds
  // SD01A, and X401 follows with LE01A.
  const Case cases[] = {
      {"rehabilitation days", {"U501"}, {{"REHABILITATIONDAYS", "12"}}, {"VC04Z*12"}, true},
      {"rehabilitation days zero", {"U501"}, {{"REHABILITATIONDAYS", "0"}}, {"VC04Z*1"}, true},
      {"rehabilitation days empty", {"U501"}, {{"REHABILITATIONDAYS", ""}}, {"VC04Z*1"}, true},
      {"rehabilitation days absent", {"U501"}, {}, {"VC04Z*1"}, true},
      {"palliative specialty", {}, {{"TRETSPEF", "315"}, {"SPCDAYS", "4"}}, {"SD02A*4"}, true},
      {"palliative specialty, zero days",
       {},
       {{"TRETSPEF", "315"}, {"SPCDAYS", "0"}},
       {"SD02A*1"},
       true},
      {"palliative UZ99 appends nothing and does not fall back",
       {},
       {{"TRETSPEF", "316"}, {"SPCDAYS", "4"}},
       {},
       true},
      {"other specialty: the SPC3 triggers decide", {}, {{"SPCDAYS", "4"}}, {"SD03A*4"}, true},
      {"no palliative days, no palliative HRG", {}, {}, {}, true},
      {"specialty category without procedures", {}, {{"TRETSPEF", "950"}}, {"SD01A"}, true},
      {"specialty category searched once",
       {"W371", "H221"},
       {{"TRETSPEF", "950"}},
       {"SD01A"},
       true},
      {"specialty searched between the two procedure groups",
       {"X652", "X401"},
       {{"TRETSPEF", "950"}},
       {"RD01A", "SD01A", "LE01A"},
       true},
      {"specialty UZ01Z fails the episode", {}, {{"TRETSPEF", "951"}}, {"UZ01Z"}, false},
      {"specialty UZ01Z with procedures", {"W371"}, {{"TRETSPEF", "951"}}, {"UZ01Z"}, false},
      {"second group UZ01Z files no error", {"X996"}, {}, {"UZ01Z"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode input = MakeEpisode("1", {"I219"}, c.procedures);
    for (const auto& [name, value] : c.items) input.item(name) = value;
    Spell spell;
    Episode& episode = GroupOne(spell, std::move(input));
    EXPECT_EQ(episode.arrayItem("UnbundledHRG"), c.unbundled);
    EXPECT_EQ(episode.success, c.success);
    // Holds for the failing cases too: a UZ01Z from the specialty or from the second group clears
    // the success flag without filing an error.
    EXPECT_TRUE(episode.errors.empty());
  }
}

// Unlike the second group, the first group names the code that led to UZ01Z in an error on the
// episode.
TEST_F(ApcUnbundledTest, FirstGroupUngroupedHrgFilesItsCodingError) {
  Spell spell;
  Episode& episode = GroupOne(spell, MakeEpisode("1", {"I219"}, {"H221", "X997"}));
  EXPECT_EQ(episode.arrayItem("UnbundledHRG"), Strings{"UZ01Z"});
  ASSERT_EQ(ErrorKeys(episode), Strings{"Procedure:12"});
  EXPECT_EQ(episode.errors[0].value, "X997");
  // The index is a string and counts from zero: X997 is the second of the two procedures.
  EXPECT_EQ(episode.errors[0].index, "1");
  EXPECT_EQ(episode.item("HRG"), "UZ01Z");
  EXPECT_FALSE(episode.success);
}

// K401 and K402 match as a pair. Both entries are blanked, and the joined form K401+K402 is added
// after the original codes. With no procedure left there is no "DGVP", so the HRG comes from the
// diagnosis I219.
TEST_F(ApcUnbundledTest, CombinedCodeIsUnbundledAndRecordedInProcedureOld) {
  Spell spell;
  Episode& episode = GroupOne(spell, MakeEpisode("1", {"I219"}, {"K401", "K402"}));
  EXPECT_EQ(episode.arrayItem("UnbundledHRG"), Strings{"SB02Z"});
  EXPECT_EQ(episode.arrayItem("Procedure"), (Strings{"", ""}));
  EXPECT_EQ(episode.arrayItem("ProcedureOld"), (Strings{"K401", "K402", "K401+K402"}));
  EXPECT_EQ(episode.findItem("DGVP"), nullptr);
  EXPECT_EQ(episode.item("HRG"), "EB10A");
}

// New HRGs go behind those the request already carried, which are neither dropped nor moved.
TEST_F(ApcUnbundledTest, RequestUnbundledListIsExtended) {
  Episode input = MakeEpisode("1", {"I219"}, {"X652"});
  input.arrayItem("UnbundledHRG") = {"XA01Z"};
  Spell spell;
  EXPECT_EQ(GroupOne(spell, std::move(input)).arrayItem("UnbundledHRG"),
            (Strings{"XA01Z", "RD01A"}));
}

}  // namespace
}  // namespace hrg
