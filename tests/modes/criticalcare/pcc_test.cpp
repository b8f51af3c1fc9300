/*
 * Runs PCCProcessor on whole spells and checks what it writes back into the days. Most tests start
 * from the valid day that Day builds, alter it, hand a list of days to Group and read the result
 * through day and spell, so those two mean something only after a Group call. The PccInitTest
 * cases set up their own ReferenceData and processor, because they need tables removed or changed
 * before Init. Expected HRGs come from the shared fixture's tables, so a change there moves the
 * expectations here.
 */
#include "modes/criticalcare/pcc.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/datarecord.h"
#include "records/errorcatalogue.h"
#include "refdata/referencedata.h"
#include "support/caresettingsfixture.h"

namespace hrg {
namespace {

using testing::BuildEpisode;
using testing::ErrorLine;
using testing::ErrorLines;

// Builds a day that passes validation, for a test to alter. The default CCDate lies before
// DISDATE, so this is not the discharge day unless the caller passes 20220430. Diagnosis and
// Procedure are absent, which the upper-casing test relies on.
Episode Day(StringList activities, std::string_view ccDate = "20220401") {
  return BuildEpisode({{"CCDate", ccDate},
                       {"DISDATE", "20220430"},
                       {"DISMETH", "1"},
                       {"PCC_CCUF", "04"},
                       {"PROCODET", "RX1"}},
                      {{"CCAC", std::move(activities)}});
}

using PccTest = testing::CareSettingsModeTest<PCCProcessor>;

TEST_F(PccTest, DescribesItselfAndListsItsFields) {
  EXPECT_STREQ(mode.GetName(), "PCC");
  EXPECT_STREQ(mode.GetDescription(), "Paediatric Critical Care (PCC)");
  EXPECT_EQ(mode.GetMaxEpisodes(), 99);
  EXPECT_TRUE(mode.GetHideSpellOutput());
  EXPECT_EQ(mode.GetInputEpisodeFields(),
            (FieldList{"PROCODET", "CCDate", "DISDATE", "DISMETH", "PCC_CCUF", "CCAC", "Procedure",
                       "Diagnosis"}));
  EXPECT_EQ(mode.GetOutputEpisodeFields(), FieldList{"HRG"});
  EXPECT_TRUE(mode.GetInputSpellFields().empty());
  EXPECT_TRUE(mode.GetOutputSpellFields().empty());
}

TEST_F(PccTest, GroupsTheDominantActivityInTwoStages) {
  struct Case {
    const char* name;
    StringList activities;
    const char* hrg;  // null: no "HRG" item
    const char* dominant;
    // Zero-based index into the list as it stands after grouping: for two blank codes "99" is
    // appended as the third element, so the position is "2".
    const char* position;
    const char* hrgError;  // null: no "HRG_ERROR" item
    StringList activitiesAfter;
  };
  // Rank decides first, order second. In {"13", "52"} the later 52 wins by rank, at position 1. 07
  // and 21 tie, so the earlier one wins and swapping them changes the HRG from XB07Z to XB2R. The
  // 20 in the swapped row has rank 0 and is passed over.
  const Case cases[] = {
      {"single code, no refinement", {"52"}, "XB06Z", "52", "0", nullptr, {"52"}},
      {"highest rank wins", {"13", "52"}, "XB06Z", "52", "1", nullptr, {"13", "52"}},
      {"second stage refines", {"13"}, "XB13A", "13", "0", nullptr, {"13"}},
      {"three-character HRG refined whole", {"21"}, "XB2R", "21", "0", nullptr, {"21"}},
      {"tie goes to the earlier code", {"07", "21"}, "XB07Z", "07", "0", "UZ77", {"07", "21"}},
      {"tie, other order", {"20", "21", "07"}, "XB2R", "21", "1", nullptr, {"20", "21", "07"}},
      {"rank 0 is never dominant", {"20"}, nullptr, nullptr, nullptr, nullptr, {"20"}},
      {"no codes becomes 99", {}, "XB99Z", "99", "0", nullptr, {"99"}},
      {"only blank codes get 99", {"", ""}, "XB99Z", "99", "2", nullptr, {"", "", "99"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Group({Day(c.activities)});
    Episode& grouped = day(0);
    EXPECT_TRUE(grouped.success);
    EXPECT_TRUE(spell().success);
    EXPECT_EQ(grouped.arrayItem("CCAC"), c.activitiesAfter);
    if (!c.hrg) {
      EXPECT_EQ(grouped.findItem("HRG"), nullptr);
      EXPECT_EQ(grouped.findItem("DomCC"), nullptr);
      EXPECT_EQ(grouped.findItem("GateTriggerPos"), nullptr);
      // The other expectations of such a row are null, and comparing a string with a null char
      // pointer is undefined, so they must be skipped.
      continue;
    }
    EXPECT_EQ(grouped.itemOrEmpty("HRG"), c.hrg);
    EXPECT_EQ(grouped.itemOrEmpty("DomCC"), c.dominant);
    EXPECT_EQ(grouped.itemOrEmpty("GateTriggerField"), "CCAC");
    EXPECT_EQ(grouped.itemOrEmpty("GateTriggerPos"), c.position);
    if (c.hrgError) {
      EXPECT_EQ(grouped.itemOrEmpty("HRG_ERROR"), c.hrgError);
    } else {
      EXPECT_EQ(grouped.findItem("HRG_ERROR"), nullptr);
    }
  }
}

TEST_F(PccTest, UpperCasesCodesBeforeValidatingAndGrouping) {
  Episode lowerCase = Day({"52"});
  lowerCase.arrayItem("Diagnosis") = {"j189"};
  // The byte 0xE9 must come through unchanged while the x becomes X. A hex escape takes in all hex
  // digits that follow it, so keep it last in the literal.
  lowerCase.arrayItem("Procedure") = {"u011", "x62\xe9"};
  Group({std::move(lowerCase), Day({"52"})});

  EXPECT_EQ(day(0).arrayItem("Diagnosis"), StringList{"J189"});
  // Only ASCII letters change; the invalid code is reported as it now stands.
  EXPECT_EQ(day(0).arrayItem("Procedure"), (StringList{"U011", "X62\xe9"}));
  EXPECT_EQ(ErrorLines(day(0)),
            std::vector<std::string>{ErrorLine("Procedure", "X62\xe9", "1", kMsgInvalid)});
  // The second day had neither item: both are created empty and it groups.
  EXPECT_EQ(day(1).itemOrEmpty("HRG"), "XB06Z");
  ASSERT_NE(day(1).findArrayItem("Diagnosis"), nullptr);
  EXPECT_TRUE(day(1).findArrayItem("Diagnosis")->empty());
  ASSERT_NE(day(1).findArrayItem("Procedure"), nullptr);

  // J189 moves a day of 52 from XB06Z to XB05Z, so lower-case input shows whether upper-casing
  // comes before the grouping rules.
  Episode pneumonia = Day({"52"});
  pneumonia.arrayItem("Diagnosis") = {"j189"};
  Group({std::move(pneumonia)});
  EXPECT_EQ(day(0).itemOrEmpty("HRG"), "XB05Z");  // the rule saw "J189"
}

TEST_F(PccTest, DayWithErrorsIsNotGroupedAndGetsUz01z) {
  struct Case {
    const char* name;
    std::function<void(Episode&)> change;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"CCDate missing",
       [](Episode& e) { e.eraseItem("CCDate"); },
       {ErrorLine("CCDate", "", "", kMsgBlank)}},
      {"CCDate empty",
       [](Episode& e) { e.item("CCDate").clear(); },
       {ErrorLine("CCDate", "", "", kMsgBlank)}},
      {"CCDate 29 February of a common year",
       [](Episode& e) { e.item("CCDate") = "20230229"; },
       {ErrorLine("CCDate", "20230229", "", kMsgInvalid)}},
      {"CCDate with separators",
       [](Episode& e) { e.item("CCDate") = "2022-04-01"; },
       {ErrorLine("CCDate", "2022-04-01", "", kMsgInvalid)}},
      {"CCDate before 1583",
       [](Episode& e) { e.item("CCDate") = "15821231"; },
       {ErrorLine("CCDate", "15821231", "", kMsgInvalid)}},
      {"DISDATE missing",
       [](Episode& e) { e.eraseItem("DISDATE"); },
       {ErrorLine("DISDATE", "", "", kMsgBlank)}},
      {"DISDATE not numeric",
       [](Episode& e) { e.item("DISDATE") = "2022AB01"; },
       {ErrorLine("DISDATE", "2022AB01", "", kMsgInvalid)}},
      {"both dates bad",
       [](Episode& e) {
         e.item("CCDate") = "20221301";
         e.item("DISDATE") = "";
       },
       {ErrorLine("CCDate", "20221301", "", kMsgInvalid), ErrorLine("DISDATE", "", "", kMsgBlank)}},
      {"unit function missing",
       [](Episode& e) { e.eraseItem("PCC_CCUF"); },
       {ErrorLine("PCC_CCUF", "", "", kMsgBlank)}},
      {"discharge method invalid",
       [](Episode& e) { e.item("DISMETH") = "7"; },
       {ErrorLine("DISMETH", "7", "", kMsgInvalid)}},
      {"activity code invalid",
       [](Episode& e) {
         // The index in the expected error is zero-based: XX is the second code, hence "1".
         e.arrayItem("CCAC") = {"52", "XX"};
       },
       {ErrorLine("CCAC", "XX", "1", kMsgInvalid)}},
      {"diagnosis invalid",
       [](Episode& e) {
         e.arrayItem("Diagnosis") = {"J189", "q999"};
       },
       {ErrorLine("Diagnosis", "Q999", "1", kMsgInvalid)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode faulty = Day({"52"});
    c.change(faulty);
    // The valid second day shows that errors stay with their own day: it still gets XB06Z,
    // although the spell as a whole fails.
    Group({std::move(faulty), Day({"52"})});
    EXPECT_EQ(ErrorLines(day(0)), c.errors);
    EXPECT_EQ(day(0).itemOrEmpty("HRG"), "UZ01Z");
    EXPECT_EQ(day(0).findItem("DomCC"), nullptr);
    EXPECT_FALSE(day(0).success);
    EXPECT_TRUE(day(1).success);
    EXPECT_EQ(day(1).itemOrEmpty("HRG"), "XB06Z");
    EXPECT_FALSE(spell().success);
  }
}

// The limit counts days, not codes: each day of the first spell holds 13 twice, and the first
// seven still keep both.
TEST_F(PccTest, OnlySevenDaysOfASpellKeepActivityThirteen) {
  std::vector<Episode> days;
  for (int i = 0; i < 8; ++i) days.push_back(Day({"13", "13"}));
  // If this day were not counted, the one at index 7 would be only the seventh and would keep its
  // codes.
  days[2].item("CCDate") = "bad";  // invalid days count as well
  Group(std::move(days));
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(day(i).arrayItem("CCAC"), (StringList{"13", "13"}));
  }
  EXPECT_EQ(day(2).itemOrEmpty("HRG"), "UZ01Z");
  // Both codes are blanked where they stand. No code is left then, so "99" is appended as the
  // third element and supplies the HRG.
  EXPECT_EQ(day(7).arrayItem("CCAC"), (StringList{"", "", "99"}));
  EXPECT_EQ(day(7).itemOrEmpty("HRG"), "XB99Z");

  // A moved-from vector has unspecified content, so it is cleared before it is filled again.
  days.clear();
  for (int i = 0; i < 8; ++i) days.push_back(Day({"13", "52"}));
  Group(std::move(days));
  EXPECT_EQ(day(7).arrayItem("CCAC"), (StringList{"", "52"}));  // no "99": a code is left
}

TEST_F(PccTest, DischargeMethodFourOnlyOnTheDischargeDay) {
  struct Case {
    const char* name;
    const char* method;
    const char* ccDate;
    const char* expected;
  };
  // DISDATE is 20220430 throughout, so only the first row is a discharge day. 20220431 is no
  // calendar date, yet its 4 must still become 9: the change does not depend on a valid CCDate.
  const Case cases[] = {
      {"discharge day keeps 4", "4", "20220430", "4"},
      {"other day becomes 9", "4", "20220401", "9"},
      {"other method unchanged", "1", "20220401", "1"},
      {"invalid day is still changed", "4", "20220431", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode discharge = Day({"52"}, c.ccDate);
    discharge.item("DISMETH") = c.method;
    Group({std::move(discharge)});
    EXPECT_EQ(day(0).itemOrEmpty("DISMETH"), c.expected);
  }
}

// Days 1 to `count` of `code`, each valid, on one date.
std::vector<Episode> RunOf(size_t count, const char* code) {
  std::vector<Episode> days;
  for (size_t i = 0; i < count; ++i) days.push_back(Day({code}));
  return days;
}

// RunOf gives its days one date, so a run is counted by position in the spell. Up to 90 days of
// one result keep their code; from day 91 on, 52 becomes 57 and 53 becomes 58, and the HRG follows
// the new code.
TEST_F(PccTest, LongVentilationRunsAreRegroupedFromTheNinetyFirstDay) {
  struct Case {
    const char* name;
    std::function<std::vector<Episode>()> days;
    size_t checked;  // index of the day whose outcome is checked
    StringList activities;
    const char* hrg;
  };
  // Takes both lists by value so that temporaries are moved along, not copied. The rows below
  // capture it by reference and must run within this test.
  auto join = [](std::vector<Episode> a, std::vector<Episode> b) {
    for (Episode& e : b) a.push_back(std::move(e));
    return a;
  };
  // The joined rows hold 50 + 1 + 41 = 92 days and check the last, index 91. If the middle day
  // restarts the run, the last is only the 41st of its run and keeps 52. If the middle day is
  // passed over, it is the 91st and becomes 57.
  const Case cases[] = {
      {"day 90 of a 52 run stays", [] { return RunOf(90, "52"); }, 89, {"52"}, "XB06Z"},
      {"day 91 of a 52 run", [] { return RunOf(91, "52"); }, 90, {"57"}, "XB57Z"},
      {"day 92 of a 52 run", [] { return RunOf(92, "52"); }, 91, {"57"}, "XB57Z"},
      {"day 91 of a 53 run", [] { return RunOf(91, "53"); }, 90, {"58"}, "XB58Z"},
      {"another result restarts the run",
       [&] { return join(join(RunOf(50, "52"), RunOf(1, "13")), RunOf(41, "52")); },
       91,
       {"52"},
       "XB06Z"},
      {"a 53 day restarts the 52 run",
       [&] { return join(join(RunOf(50, "52"), RunOf(1, "53")), RunOf(41, "52")); },
       91,
       {"52"},
       "XB06Z"},
      {"a pneumonia day restarts the run",
       [&] {
         // The dominant activity is still 52, but J189 changes the HRG to XB05Z: the run follows
         // the grouping result, not the activity code.
         std::vector<Episode> pneumonia = RunOf(1, "52");
         pneumonia[0].arrayItem("Diagnosis") = {"J189"};
         return join(join(RunOf(50, "52"), std::move(pneumonia)), RunOf(41, "52"));
       },
       91,
       {"52"},
       "XB06Z"},
      {"an invalid day does not count or restart",
       [&] {
         std::vector<Episode> invalid = RunOf(1, "52");
         invalid[0].item("CCDate") = "";
         return join(join(RunOf(50, "52"), std::move(invalid)), RunOf(41, "52"));
       },
       91,
       {"57"},
       "XB57Z"},
      {"an unranked day does not count or restart",
       [&] { return join(join(RunOf(50, "52"), RunOf(1, "20")), RunOf(41, "52")); },
       91,
       {"57"},
       "XB57Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Group(c.days());
    EXPECT_EQ(day(c.checked).arrayItem("CCAC"), c.activities);
    EXPECT_EQ(day(c.checked).itemOrEmpty("HRG"), c.hrg);
    EXPECT_EQ(day(c.checked).itemOrEmpty("DomCC"), c.activities.front());
  }
}

// Two spells of 60 days make 120. If the count carried over, the last day of the second spell
// would be past the 90 and would show 57.
TEST_F(PccTest, RunsBelongToOneSpell) {
  Group(RunOf(60, "52"));
  Group(RunOf(60, "52"));
  EXPECT_EQ(day(59).arrayItem("CCAC"), StringList{"52"});
}

TEST_F(PccTest, SpellWithoutDaysSucceeds) {
  Group({});
  EXPECT_TRUE(spell().success);
  EXPECT_TRUE(spell().errors.empty());
}

TEST(PccInitTest, FailsWhenATableIsMissing) {
  struct Case {
    const char* name;
    std::function<void(ReferenceData&)> remove;
  };
  const Case cases[] = {
      {"Approach", [](ReferenceData& d) { d.codeLists.erase("Approach"); }},
      {"Site", [](ReferenceData& d) { d.codeLists.erase("Site"); }},
      {"PCCHier", [](ReferenceData& d) { d.codeLists.erase("PCCHier"); }},
      {"PCC1", [](ReferenceData& d) { d.triggers.erase("PCC1"); }},
      {"PCC1 CCAC", [](ReferenceData& d) { d.triggers["PCC1"].erase("CCAC"); }},
      {"PCC2", [](ReferenceData& d) { d.triggers.erase("PCC2"); }},
      {"PCC2 HRG6", [](ReferenceData& d) { d.triggers["PCC2"].erase("HRG6"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, because remove changes it and a failure must come from one missing
    // table alone.
    ReferenceData data;
    testing::BuildCareSettingsFixture(data);
    c.remove(data);
    PCCProcessor mode;
    EXPECT_FALSE(mode.Init(data));
    // On a processor that has had no successful Init, a failed one leaves the field lists empty.
    EXPECT_TRUE(mode.GetInputEpisodeFields().empty());
  }
}

TEST(PccInitTest, ProcessWithoutSuccessfulInitFilesAnErrorAndGroupsNothing) {
  ReferenceData incomplete;
  testing::BuildCareSettingsFixture(incomplete);
  incomplete.triggers.erase("PCC2");
  PCCProcessor failed;
  ASSERT_FALSE(failed.Init(incomplete));
  PCCProcessor never;
  // A failed Init and no Init at all must look the same: the error is filed on the spell, and the
  // day stays without errors or an HRG.
  for (const PCCProcessor* mode : {&failed, &never}) {
    Spell spell;
    spell.episodes.push_back(Day({"52"}));
    EXPECT_FALSE(mode->Process(spell));
    EXPECT_FALSE(spell.success);
    EXPECT_EQ(ErrorLines(spell),
              std::vector<std::string>{
                  ErrorLine("PLUGIN", "PCC Processor has not been initialised", "", kMsgFreeText)});
    EXPECT_TRUE(spell.episodes[0].errors.empty());
    EXPECT_EQ(spell.episodes[0].findItem("HRG"), nullptr);
  }
}

TEST(PccInitTest, SecondInitRebuildsListsAndDropsTheOldTables) {
  PCCProcessor mode;
  {
    // These tables are destroyed at the end of this block, so a processor that went on using them
    // would read freed memory.
    ReferenceData first;
    testing::BuildCareSettingsFixture(first);
    ASSERT_TRUE(mode.Init(first));
    ASSERT_TRUE(mode.Init(first));
    EXPECT_EQ(mode.GetInputEpisodeFields().size(), 8u);
    EXPECT_EQ(mode.GetOutputEpisodeFields(), FieldList{"HRG"});
  }
  // A failed Init after the first tables are gone: nothing of them is used,
  // and the field lists stay as the last successful Init left them.
  ReferenceData broken;
  testing::BuildCareSettingsFixture(broken);
  broken.codeLists.erase("PCCHier");
  EXPECT_FALSE(mode.Init(broken));
  EXPECT_EQ(mode.GetInputEpisodeFields().size(), 8u);
  Spell refused;
  refused.episodes.push_back(Day({"52"}));
  EXPECT_FALSE(mode.Process(refused));

  ReferenceData second;
  testing::BuildCareSettingsFixture(second);
  // The last entry is the one a day without J189 reaches. Changing its HRG from XB06Z to XB01Z
  // shows that the new tables are in use.
  second.triggers["PCC1"]["CCAC"]["52"].front().entries.back().hrg = "XB01Z";
  ASSERT_TRUE(mode.Init(second));
  Spell spell;
  spell.episodes.push_back(Day({"52"}));
  ASSERT_TRUE(mode.Process(spell));
  EXPECT_EQ(spell.episodes[0].itemOrEmpty("HRG"), "XB01Z");
}

}  // namespace
}  // namespace hrg
