/*
 * Tests NACProcessor one attendance at a time: the HRG and the flag for how it was found, the
 * codes split off into UnbundledHRG, the errors, and the tables Init insists on. Attendance builds
 * valid input, a Change alters it, and NacTest::Group processes it as a spell of its own and
 * returns the episode. Codes used up by unbundling are blanked and take no further part in the
 * choice of HRG, so both results depend on each other. The NacInitTest cases build their own
 * tables and processor.
 */
#include "modes/nac/nac.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modes/nac/outpatienthrgdecision.h"
#include "records/datarecord.h"
#include "records/errorcatalogue.h"
#include "refdata/referencedata.h"
#include "support/caresettingsfixture.h"

namespace hrg {
namespace {

using testing::BuildEpisode;
using testing::ErrorLine;
using testing::ErrorLines;

// A valid first attendance in a specialty without a general default HRG.
Episode Attendance(StringList procedures = {}) {
  return BuildEpisode(
      {{"Age", "25"}, {"SEX", "1"}, {"MAINSPEF", "300"}, {"TRETSPEF", "300"}, {"FIRSTATT", "1"}},
      {{"Procedure", std::move(procedures)}});
}

using Change = std::function<void(Episode&)>;
// Returns a change that sets the given items, creating those that Attendance leaves out, such as
// REHABILITATIONDAYS. The list is captured by copy because the returned function outlives the
// parameter; the texts it points to must live as long, as literals do.
Change Set(std::vector<std::pair<const char*, const char*>> items) {
  return [items](Episode& e) {
    for (const auto& [name, value] : items) e.item(name) = value;
  };
}

class NacTest : public testing::CareSettingsModeTest<NACProcessor> {
 protected:
  // Groups one attendance as a spell of its own and returns it.
  Episode& Group(Episode attendance) {
    // emplace destroys the previous spell, so a reference returned by an earlier Group call
    // dangles from here on.
    current.emplace();
    current->episodes.push_back(std::move(attendance));
    // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. True does
    // not mean that the attendance grouped; its success flag tells that.
    EXPECT_TRUE(mode.Process(*current));
    return current->episodes.front();
  }
};

TEST_F(NacTest, DescribesItselfAndListsItsFields) {
  EXPECT_STREQ(mode.GetName(), "NAC");
  EXPECT_STREQ(mode.GetDescription(), "Non-Admitted Consultations (NAC)");
  EXPECT_EQ(mode.GetMaxEpisodes(), 1);
  EXPECT_TRUE(mode.GetHideSpellOutput());
  EXPECT_EQ(mode.GetInputEpisodeFields(),
            (FieldList{"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"}));
  EXPECT_EQ(mode.GetOutputEpisodeFields(),
            (FieldList{"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"}));
  EXPECT_TRUE(mode.GetInputSpellFields().empty());
  EXPECT_TRUE(mode.GetOutputSpellFields().empty());
}

TEST_F(NacTest, DecidesTheHrgAndHowItWasFound) {
  struct Case {
    const char* name;
    StringList procedures;
    Change change;
    const char* hrg;
    const char* flag;
    // Names the dominant procedure after codes are combined: A011 with B011 is reported as A01C.
    const char* dgvp;      // null: no "DGVP" item
    // Does not fail the attendance: the rows with UZ33 still succeed and get WH01Z.
    const char* hrgError;  // null: no "HRG_ERROR" item
  };
  // The flag tells where the HRG came from: P a procedure, G the general default, O the attendance
  // type. DGVP can be present although that procedure gave no HRG: X623 with attendance type 4
  // yields WF02C, flag O. Under specialty 301 the general default goes before the attendance type,
  // so X623 yields WF99Z there.
  const Case cases[] = {
      {"no procedures, first attendance", {}, Set({}), "WF01B", "O", nullptr, nullptr},
      {"attendance type 3", {}, Set({{"FIRSTATT", "3"}}), "WF01D", "O", nullptr, nullptr},
      {"attendance type 4", {}, Set({{"FIRSTATT", "4"}}), "WF01C", "O", nullptr, nullptr},
      {"attendance type 2", {}, Set({{"FIRSTATT", "2"}}), "WF01A", "O", nullptr, nullptr},
      {"X623 without a match", {"X623"}, Set({{"FIRSTATT", "4"}}), "WF02C", "O", "X623", nullptr},
      {"X622 not ranked", {"X622"}, Set({{"FIRSTATT", "3"}}), "WF02D", "O", nullptr, nullptr},
      {"X622, attendance type 5",
       {"X622"},
       Set({{"FIRSTATT", "5"}}),
       "WF02A",
       "O",
       nullptr,
       nullptr},
      {"procedure-driven HRG", {"H221"}, Set({}), "FZ22A", "P", "H221", nullptr},
      {"X62 code, lower case", {"x621"}, Set({}), "WH01Z", "P", "X621", "UZ33"},
      {"two X62 codes of equal rank", {"X629", "X621"}, Set({}), "WH09Z", "P", "X629", nullptr},
      {"X62 code below an ungrouped dominant",
       {"Q011", "X621"},
       Set({}),
       "WH01Z",
       "P",
       "Q011",
       "UZ33"},
      {"general default", {}, Set({{"MAINSPEF", "301"}}), "WF99Z", "G", nullptr, nullptr},
      {"general default after an unmatched X62",
       {"X623"},
       Set({{"MAINSPEF", "301"}}),
       "WF99Z",
       "G",
       "X623",
       nullptr},
      {"combination then procedure-driven",
       {"A011", "B011"},
       Set({}),
       "FZ01A",
       "P",
       "A01C",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode attendance = Attendance(c.procedures);
    c.change(attendance);
    Episode& grouped = Group(std::move(attendance));
    EXPECT_EQ(ErrorLines(grouped), std::vector<std::string>());
    EXPECT_TRUE(grouped.success);
    EXPECT_TRUE(spell().success);
    EXPECT_EQ(grouped.itemOrEmpty("HRG"), c.hrg);
    EXPECT_EQ(grouped.itemOrEmpty("GroupingMethodFlag"), c.flag);
    if (c.dgvp) {
      EXPECT_EQ(grouped.itemOrEmpty("DGVP"), c.dgvp);
    } else {
      EXPECT_EQ(grouped.findItem("DGVP"), nullptr);
    }
    if (c.hrgError) {
      EXPECT_EQ(grouped.itemOrEmpty("HRG_ERROR"), c.hrgError);
    } else {
      EXPECT_EQ(grouped.findItem("HRG_ERROR"), nullptr);
    }
    EXPECT_EQ(grouped.itemOrEmpty("EpiDur"), "0");
    EXPECT_NE(grouped.findArrayItem("Diagnosis"), nullptr);
    EXPECT_NE(grouped.findArrayItem("DiagnosisCC"), nullptr);
    EXPECT_EQ(grouped.findItem("ALT_HRG"), nullptr);
  }
}

TEST(NacAttendanceTypeTest, ChoosesByFirstAttendanceAndX622OrX623) {
  struct Case {
    const char* firstAttendance;
    const char* with;
    const char* without;
  };
  // Types 3, 4 and 1 have HRGs of their own; the other values tested share those of type 2. "13"
  // shows that the whole text is compared, not one of its digits.
  const Case cases[] = {
      {"3", "WF02D", "WF01D"}, {"4", "WF02C", "WF01C"}, {"1", "WF02B", "WF01B"},
      {"2", "WF02A", "WF01A"}, {"", "WF02A", "WF01A"},  {"13", "WF02A", "WF01A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstAttendance);
    EXPECT_EQ(AttendanceTypeHrg(c.firstAttendance, true), c.with);
    EXPECT_EQ(AttendanceTypeHrg(c.firstAttendance, false), c.without);
  }
}

TEST_F(NacTest, CombinationKeepsTheOriginalCodesInProcedureOld) {
  Episode& grouped = Group(Attendance({"a011", "B011", "X622"}));
  // The combined code takes the place of A011 and B011 is blanked, so X622 keeps its index.
  // ProcedureOld holds the codes after upper-casing but before the combination: a011 is stored as
  // A011.
  EXPECT_EQ(grouped.arrayItem("Procedure"), (StringList{"A01C", "", "X622"}));
  EXPECT_EQ(grouped.arrayItem("ProcedureOld"), (StringList{"A011", "B011", "X622"}));
}

TEST_F(NacTest, UnbundlesProceduresAndPalliativeCare) {
  struct Case {
    const char* name;
    StringList procedures;
    Change change;
    StringList unbundled;  // empty: no "UnbundledHRG" item
    StringList proceduresAfter;
    const char* hrg;
  };
  // A used code is blanked in place, so {""} means one procedure was consumed and {} that there
  // was none. Rehabilitation and palliative care carry their days after an asterisk, with missing
  // or 0 days counting as 1: U501 alone gives VC40Z*1, with 3 days VC40Z*3. U051 also consumes the
  // Z942 behind it, even across a blank, but leaves H221, which then gives the HRG FZ22A.
  const Case cases[] = {
      {"assessment", {"U011"}, Set({}), {"VC01Z"}, {""}, "WF01B"},
      {"first category's entry fails, next category", {"U211"}, Set({}), {"RD21Z"}, {""}, "WF01B"},
      {"first matching category only", {"U212"}, Set({}), {"SB12Z"}, {""}, "WF01B"},
      {"renal", {"X401"}, Set({}), {"LE01A"}, {""}, "WF01B"},
      {"rehabilitation without days", {"U501"}, Set({}), {"VC40Z*1"}, {""}, "WF01B"},
      {"rehabilitation, days 0",
       {"U501"},
       Set({{"REHABILITATIONDAYS", "0"}}),
       {"VC40Z*1"},
       {""},
       "WF01B"},
      {"rehabilitation, days blank",
       {"U501"},
       Set({{"REHABILITATIONDAYS", ""}}),
       {"VC40Z*1"},
       {""},
       "WF01B"},
      {"rehabilitation, 3 days",
       {"U501"},
       Set({{"REHABILITATIONDAYS", "3"}}),
       {"VC40Z*3"},
       {""},
       "WF01B"},
      {"days count only rehabilitation",
       {"U011"},
       Set({{"REHABILITATIONDAYS", "3"}}),
       {"VC01Z"},
       {""},
       "WF01B"},
      {"qualifier after the trigger is consumed",
       {"U051", "Z942", "H221"},
       Set({}),
       {"RD05Z"},
       {"", "", "H221"},
       "FZ22A"},
      {"blank element does not end the qualifiers",
       {"U051", "", "Z942", "X622"},
       Set({}),
       {"RD05Z"},
       {"", "", "", "X622"},
       "WF02B"},
      {"the same code twice unbundles twice",
       {"U011", "U011"},
       Set({}),
       {"VC01Z", "VC01Z"},
       {"", ""},
       "WF01B"},
      {"procedure left alone", {"H221"}, Set({}), {}, {"H221"}, "FZ22A"},
      {"palliative care, 5 days",
       {},
       Set({{"TRETSPEF", "315"}, {"SPCDAYS", "5"}}),
       {"SD01A*5"},
       {},
       "WF01B"},
      {"palliative care, days 0",
       {},
       Set({{"TRETSPEF", "315"}, {"SPCDAYS", "0"}}),
       {"SD01A*1"},
       {},
       "WF01B"},
      {"palliative care, no days", {}, Set({{"TRETSPEF", "315"}}), {"SD01A*1"}, {}, "WF01B"},
      {"palliative answer UZ99 adds nothing", {}, Set({{"TRETSPEF", "999"}}), {}, {}, "WF01B"},
      {"procedure before palliative care",
       {"U011"},
       Set({{"TRETSPEF", "315"}}),
       {"VC01Z", "SD01A*1"},
       {""},
       "WF01B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode attendance = Attendance(c.procedures);
    c.change(attendance);
    Episode& grouped = Group(std::move(attendance));
    EXPECT_EQ(ErrorLines(grouped), std::vector<std::string>());
    // arrayItem creates an item that is absent, so absence has to be checked with findArrayItem.
    if (c.unbundled.empty()) {
      EXPECT_EQ(grouped.findArrayItem("UnbundledHRG"), nullptr);
    } else {
      EXPECT_EQ(grouped.arrayItem("UnbundledHRG"), c.unbundled);
    }
    EXPECT_EQ(grouped.arrayItem("Procedure"), c.proceduresAfter);
    EXPECT_EQ(grouped.itemOrEmpty("HRG"), c.hrg);
    EXPECT_TRUE(grouped.success);
  }
}

TEST_F(NacTest, UnbundledCodeWithAPlusSignIsKeptInProcedureOld) {
  Episode& grouped = Group(Attendance({"u05+", "U011"}));
  EXPECT_EQ(grouped.arrayItem("UnbundledHRG"), (StringList{"RD06Z", "VC01Z"}));
  // The first two elements are the upper-cased input. The code with the plus sign is added once
  // more at the end, while U011 is not.
  EXPECT_EQ(grouped.arrayItem("ProcedureOld"), (StringList{"U05+", "U011", "U05+"}));
}

TEST_F(NacTest, FaultyAttendanceGetsUz01z) {
  struct Case {
    const char* name;
    StringList procedures;
    Change change;
    std::vector<std::string> errors;
    // False in the rows that expect an error. The X997 row expects none, so its attendance
    // succeeds although the HRG is UZ01Z.
    bool attendanceSucceeds;
    StringList unbundled;
  };
  // Errors found while grouping also name the procedure and its zero-based index: X998 stands
  // behind H221, hence "1". An unbundled UZ01Z stays in UnbundledHRG and makes the attendance's
  // own HRG UZ01Z as well, even beside H221, which groups when alone.
  const Case cases[] = {
      {"age missing",
       {},
       [](Episode& e) { e.eraseItem("Age"); },
       {ErrorLine("Age", "", "", kMsgBlank)},
       false,
       {}},
      {"sex and first attendance invalid",
       {},
       Set({{"SEX", "9"}, {"FIRSTATT", ""}}),
       {ErrorLine("SEX", "9", "", kMsgInvalid), ErrorLine("FIRSTATT", "", "", kMsgBlank)},
       false,
       {}},
      {"procedure invalid, reported in upper case",
       {"H221", "zz1"},
       Set({}),
       {ErrorLine("Procedure", "ZZ1", "1", kMsgInvalid)},
       false,
       {}},
      {"dominant procedure with UZ05",
       {"D011"},
       Set({}),
       {ErrorLine("Procedure", "D011", "0", kMsgUz05InvalidProcedure)},
       false,
       {}},
      {"unbundled UZ01Z with UZ05",
       {"X999"},
       Set({}),
       {ErrorLine("Procedure", "X999", "0", kMsgUz05InvalidProcedure)},
       false,
       {"UZ01Z"}},
      {"unbundled UZ01Z with UZ06",
       {"H221", "X998"},
       Set({}),
       {ErrorLine("Procedure", "X998", "1", kMsgUz06PoorlyCodedProcedure)},
       false,
       {"UZ01Z"}},
      {"unbundled UZ01Z with another code", {"X997"}, Set({}), {}, true, {"UZ01Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode attendance = Attendance(c.procedures);
    attendance.item("ALT_HRG") = "AB12C";
    c.change(attendance);
    Episode& grouped = Group(std::move(attendance));
    EXPECT_EQ(ErrorLines(grouped), c.errors);
    EXPECT_EQ(grouped.itemOrEmpty("HRG"), "UZ01Z");
    EXPECT_EQ(grouped.itemOrEmpty("GroupingMethodFlag"), "U");
    // The item must be present but empty, which itemOrEmpty could not tell from a missing one. The
    // assertion also guards the dereference below.
    ASSERT_NE(grouped.findItem("ALT_HRG"), nullptr);
    EXPECT_EQ(*grouped.findItem("ALT_HRG"), "");
    EXPECT_EQ(grouped.success, c.attendanceSucceeds);
    // The spell fails in each row, even where the attendance itself is marked successful.
    EXPECT_FALSE(spell().success);
    if (c.unbundled.empty()) {
      EXPECT_EQ(grouped.findArrayItem("UnbundledHRG"), nullptr);
    } else {
      EXPECT_EQ(grouped.arrayItem("UnbundledHRG"), c.unbundled);
    }
  }
}

TEST_F(NacTest, AlternativeHrgIsLeftAloneOnAGroupedAttendance) {
  Episode attendance = Attendance({"H221"});
  attendance.item("ALT_HRG") = "AB12C";
  EXPECT_EQ(Group(std::move(attendance)).itemOrEmpty("ALT_HRG"), "AB12C");
}

// An empty spell is no success here, unlike in the critical care and emergency medicine modes.
// Process still returns true and files no error, so only the flag shows it.
TEST_F(NacTest, SpellWithoutAttendancesFails) {
  current.emplace();
  EXPECT_TRUE(mode.Process(*current));
  EXPECT_FALSE(spell().success);
  EXPECT_TRUE(spell().errors.empty());
}

TEST(NacInitTest, FailsWhenATableIsMissing) {
  struct Case {
    // A std::string, because the loop below builds names that a char pointer would not keep alive.
    std::string name;
    std::function<void(ReferenceData&)> remove;
  };
  std::vector<Case> cases = {
      {"Approach", [](ReferenceData& d) { d.codeLists.erase("Approach"); }},
      {"Site", [](ReferenceData& d) { d.codeLists.erase("Site"); }},
      {"ProcHier", [](ReferenceData& d) { d.codeLists.erase("ProcHier"); }},
      {"USPC2", [](ReferenceData& d) { d.triggers.erase("USPC2"); }},
      {"USPC2 TRETSPEF", [](ReferenceData& d) { d.triggers["USPC2"].erase("TRETSPEF"); }},
      {"Core1 OPCS", [](ReferenceData& d) { d.triggers["Core1"].erase("OPCS"); }},
      {"Core5", [](ReferenceData& d) { d.triggers.erase("Core5"); }},
      {"Core5 Default", [](ReferenceData& d) { d.triggers["Core5"].erase("Default"); }},
      {"Core6", [](ReferenceData& d) { d.triggers.erase("Core6"); }},
      {"Core6 MAINSPEF", [](ReferenceData& d) { d.triggers["Core6"].erase("MAINSPEF"); }},
  };
  for (const char* category : {"Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1",
                               "URadiot2", "Urehab", "URenal"}) {
    // Captured by value as a string, since the lambdas run after this loop has ended. Nine
    // categories with two rows each join the ten above, 28 in all.
    const std::string setting = category;
    cases.push_back({setting, [setting](ReferenceData& d) { d.triggers.erase(setting); }});
    cases.push_back(
        {setting + " OPCS", [setting](ReferenceData& d) { d.triggers[setting].erase("OPCS"); }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceData data;
    testing::BuildCareSettingsFixture(data);
    c.remove(data);
    NACProcessor mode;
    EXPECT_FALSE(mode.Init(data));
    EXPECT_TRUE(mode.GetInputEpisodeFields().empty());
  }
}

TEST(NacInitTest, DefaultValueZeroMissingMeansNoGeneralDefault) {
  ReferenceData data;
  testing::BuildCareSettingsFixture(data);
  // Only the entry "0" goes; the Default table stays and Init accepts that. Specialty 301, which
  // otherwise gets WF99Z with flag G, then falls through to the attendance type: WF01B, flag O.
  data.triggers["Core5"]["Default"].erase("0");
  NACProcessor mode;
  ASSERT_TRUE(mode.Init(data));
  Spell spell;
  spell.episodes.push_back(Attendance());
  spell.episodes[0].item("MAINSPEF") = "301";
  ASSERT_TRUE(mode.Process(spell));
  EXPECT_EQ(spell.episodes[0].itemOrEmpty("HRG"), "WF01B");
  EXPECT_EQ(spell.episodes[0].itemOrEmpty("GroupingMethodFlag"), "O");
}

TEST(NacInitTest, ProcessWithoutSuccessfulInitFilesTheNotInitialisedError) {
  ReferenceData incomplete;
  testing::BuildCareSettingsFixture(incomplete);
  incomplete.triggers.erase("Core6");
  NACProcessor failed;
  ASSERT_FALSE(failed.Init(incomplete));
  NACProcessor never;
  for (const NACProcessor* mode : {&never, &failed}) {
    Spell spell;
    // Set to true first, so that the false expected below must come from Process.
    spell.success = true;
    spell.episodes.push_back(Attendance({"U011"}));
    EXPECT_FALSE(mode->Process(spell));
    EXPECT_FALSE(spell.success);
    EXPECT_EQ(ErrorLines(spell),
              std::vector<std::string>{
                  ErrorLine("PLUGIN", "NAC Processor has not been initalised", "", kMsgFreeText)});
    // An initialised processor would have unbundled U011 and blanked it; here the input must stay
    // untouched.
    EXPECT_EQ(spell.episodes[0].arrayItem("Procedure"), StringList{"U011"});
    EXPECT_EQ(spell.episodes[0].findItem("HRG"), nullptr);
  }
}

TEST(NacInitTest, SecondInitRebuildsListsAndDropsTheOldTables) {
  NACProcessor mode;
  {
    // Destroyed at the end of this block, so the later calls cannot rely on these tables.
    ReferenceData first;
    testing::BuildCareSettingsFixture(first);
    ASSERT_TRUE(mode.Init(first));
    ASSERT_TRUE(mode.Init(first));
    EXPECT_EQ(mode.GetInputEpisodeFields().size(), 6u);
    EXPECT_EQ(mode.GetOutputEpisodeFields().size(), 5u);
  }
  ReferenceData broken;
  testing::BuildCareSettingsFixture(broken);
  broken.triggers.erase("URenal");
  EXPECT_FALSE(mode.Init(broken));
  // The lists survive a failed Init; grouping is what is refused until an Init succeeds again.
  EXPECT_EQ(mode.GetInputEpisodeFields().size(), 6u);
  Spell refused;
  refused.episodes.push_back(Attendance({"U011"}));
  EXPECT_FALSE(mode.Process(refused));

  ReferenceData second;
  testing::BuildCareSettingsFixture(second);
  // U011 unbundles to VC01Z with the unchanged tables, so VC02Z can come only from this set.
  second.triggers["Uassess"]["OPCS"]["U011"].front().entries.front().hrg = "VC02Z";
  ASSERT_TRUE(mode.Init(second));
  Spell spell;
  spell.episodes.push_back(Attendance({"U011"}));
  ASSERT_TRUE(mode.Process(spell));
  EXPECT_EQ(spell.episodes[0].arrayItem("UnbundledHRG"), StringList{"VC02Z"});
}

}  // namespace
}  // namespace hrg
