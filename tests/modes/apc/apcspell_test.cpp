// Multi-episode spells: the joined procedure list, the dominant episode, the
// merged diagnoses, the sums, the spell errors and the spell HRG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apcfixture.h"
#include "support/refdatabuilder.h"

namespace hrg {
namespace {

using testing::ErrorKeys;
using testing::MakeEpisode;
using testing::RefDataBuilder;
using Strings = std::vector<std::string>;

// The default initialisers let a case leave off trailing lists, so {{"I219"}, {}} is an episode
// with one diagnosis, no procedures and no extra items.
struct EpisodeInput {
  Strings diagnoses = {};
  Strings procedures = {};
  std::vector<std::pair<std::string, std::string>> items = {};
};

// Episodes are numbered from "1" by position, and the vector's order is the order the spell sees.
std::vector<Episode> MakeEpisodes(const std::vector<EpisodeInput>& inputs) {
  std::vector<Episode> episodes;
  for (size_t i = 0; i < inputs.size(); ++i) {
    Episode episode = MakeEpisode(std::to_string(i + 1), inputs[i].diagnoses, inputs[i].procedures);
    // Assigned after MakeEpisode, so an entry here replaces a value of the same name. The repeated
    // identifier case needs this: its {"Id", "1"} has to win over the number derived from the
    // position.
    for (const auto& [name, value] : inputs[i].items) episode.item(name) = value;
    episodes.push_back(std::move(episode));
  }
  return episodes;
}

// Gives one flag per episode in spell order, so a case can name the dominant episode by the place
// of the single "1", as in {"0", "1"} for the second of two.
Strings ReportFlags(Spell& spell) {
  Strings flags;
  for (Episode& episode : spell.episodes) flags.push_back(episode.item("SpellReportFlag"));
  return flags;
}

using ApcSpellTest = testing::ApcModeTest;

TEST_F(ApcSpellTest, ProceduresJoinWithSeparatorAndOneBlankPerRun) {
  Spell spell;
  // The first episode covers both blank rules: its two blanks between W371 and H221 shrink to one,
  // and the blank after H221 is dropped before the separator. The second episode is the last, so
  // no separator follows K401.
  Group(spell, MakeEpisodes({{{"I219"}, {"W371", "", "", "H221", ""}}, {{"I219"}, {"K401"}}}));
  EXPECT_EQ(spell.arrayItem("Procedure"), (Strings{"W371", "", "H221", "|", "K401"}));
  // One owner per joined entry, in step with "Procedure". The separator belongs to the episode it
  // closes, which gives the first episode four entries (W371, blank, H221, "|") and the second
  // one. The pointers refer to elements of spell.episodes, so that vector must not be resized
  // while they are in use.
  const std::vector<Episode*> expected = {&spell.episodes[0], &spell.episodes[0],
                                          &spell.episodes[0], &spell.episodes[0],
                                          &spell.episodes[1]};
  EXPECT_EQ(spell.procedureEpisodes, expected);
  // The old list is a plain concatenation: blanks are not reduced and no separator is added, so
  // its positions do not match those of "Procedure" or procedureEpisodes.
  EXPECT_EQ(spell.arrayItem("ProcedureOld"), (Strings{"W371", "", "", "H221", "", "K401"}));
  EXPECT_EQ(spell.item("EpiCount"), "2");
  EXPECT_EQ(spell.item("DGVP"), "W371");
  EXPECT_EQ(spell.item("HRG"), "HN12A");
  EXPECT_EQ(spell.item("GroupingMethodFlag"), "P");
  EXPECT_TRUE(spell.success);
  // For a spell of several episodes the result is read from the spell itself and not from one of
  // its episodes.
  EXPECT_EQ(spell.outputRecord, &spell);

  // Blanks before an episode's first code are a run too; a list of blanks
  // only adds nothing.
  Spell leading;
  Group(leading, MakeEpisodes({{{"I219"}, {"", "", "H221"}}, {{"I219"}, {""}}}));
  // The separator is written after the first episode even though the second then adds no entry.
  EXPECT_EQ(leading.arrayItem("Procedure"), (Strings{"", "H221", "|"}));
  EXPECT_EQ(leading.procedureEpisodes, std::vector<Episode*>(3, &leading.episodes[0]));
}

// A spell-level "Procedure" would break its pairing with procedureEpisodes
// and is discarded; a spell-level "ProcedureOld" is extended.
TEST_F(ApcSpellTest, RequestSuppliedSpellProceduresAreReplacedOldProceduresExtended) {
  Spell spell;
  spell.arrayItem("Procedure") = {"W371", "W371", "W371"};
  spell.arrayItem("ProcedureOld") = {"X652"};
  Group(spell, MakeEpisodes({{{"I219"}, {"H221"}}, {{"I219"}, {}}}));
  EXPECT_EQ(spell.arrayItem("Procedure"), (Strings{"H221", "|"}));
  // One entry for H221 and one for the separator. The three supplied codes leave no owners behind.
  EXPECT_EQ(spell.procedureEpisodes.size(), 2u);
  EXPECT_EQ(spell.arrayItem("ProcedureOld"), (Strings{"X652", "H221"}));
  // FE20Z comes from H221. Had a supplied W371 survived, it could have decided the HRG, as it does
  // over H221 in the test above.
  EXPECT_EQ(spell.item("HRG"), "FE20Z");
}

// Regression: the spell-level "ProcedureOld" of the request used to be emptied
// before the spell's rules read it.
TEST_F(ApcSpellTest, SpellRulesReadTheRequestSuppliedOldProcedures) {
  // Adds a rule that looks for X701 in "ProcedureOld" and a trigger that turns a match into WX01Z.
  // The mode is initialised with the extended data before it groups anything.
  RefDataBuilder(data)
      .codes("OldOnly", {{"X701", 1}})
      .rule("OldX701", RuleType::DataItemInList, "ProcedureOld", 1, 20, 0, "OldOnly")
      .trigger("Core5", "Default", "0", "OldX701", "WX01Z", "TRUE");
  ASSERT_TRUE(apc.Init(data));
  Spell spell;
  spell.arrayItem("ProcedureOld") = {"X701"};
  // Neither episode has a procedure, so X701 can only reach the rule through the list the request
  // put on the spell.
  Group(spell, MakeEpisodes({{{"I219"}, {}}, {{"I219"}, {}}}));
  EXPECT_EQ(spell.arrayItem("ProcedureOld"), Strings{"X701"});
  EXPECT_EQ(spell.item("HRG"), "WX01Z");
  EXPECT_EQ(spell.item("GroupingMethodFlag"), "G");
  // The episodes' own lists do not hold the code.
  EXPECT_EQ(spell.episodes[0].item("HRG"), "EB10A");
}

// The dominant episode is chosen by procedure rank, then by diagnosis rank, and is the first
// episode if nothing ranks. "PDiag" and "SDiag" follow that episode, while "Diagnosis" merges the
// codes of all episodes.
TEST_F(ApcSpellTest, DominantEpisodeAndMergedDiagnoses) {
  struct Case {
    const char* name;
    std::vector<EpisodeInput> episodes;
    Strings diagnoses;
    // Comes from the dominant episode, not from the start of the merged list. In the last case the
    // list starts with a blanked entry while "PDiag" is still Z501.
    const char* pDiag;
    // The dominant episode's own second diagnosis. With {"K590"} and a dominant {"I219"} the
    // merged list has two codes, yet there is no "SDiag".
    const char* sDiag;  // null: no "SDiag"
    Strings reportFlags;
    const char* hrg;
    const char* flag;
  };
  // The merge goes episode by episode, which the fourth case shows: it starts with K590, I10X,
  // then E119 ranks higher and goes in front, then I219 goes in front of that, giving I219, E119,
  // K590, I10X. Moving only the final winner would leave E119 last. Blanking keeps the entry:
  // I219, K590, K590, I219 becomes I219, K590, K590, "", as only repeats of the first code are
  // blanked and the second K590 stays.
  const Case cases[] = {
      {"procedure rank 3 decides for the second episode",
       {{{"I219"}, {"H221"}}, {{"K590", "I10X"}, {"W461"}}},
       {"K590", "I10X", "I219"},
       "K590",
       "I10X",
       {"0", "1"},
       "HT12A",
       "P"},
      {"procedure rank 2: the diagnosis ranks decide",
       {{{"K590"}, {"H221"}}, {{"I219"}, {}}},
       {"I219", "K590"},
       "I219",
       nullptr,
       {"0", "1"},
       "FE20Z",
       "P"},
      {"nothing ranked: the first episode, episode order",
       {{{"I10X"}, {}}, {{"T312"}, {}}},
       {"I10X", "T312"},
       "I10X",
       nullptr,
       {"1", "0"},
       "UZ01Z",
       "U"},
      {"each higher-ranked episode goes to the front",
       {{{"K590", "I10X"}, {}}, {{"E119"}, {}}, {{"I219"}, {}}},
       {"I219", "E119", "K590", "I10X"},
       "I219",
       nullptr,
       {"0", "0", "1"},
       "EB10A",
       "D"},
      {"trauma in the first episode beats a rank 5 procedure",
       {{{"S720"}, {}}, {{"I219"}, {"W371"}}},
       {"S720", "I219"},
       "S720",
       nullptr,
       {"1", "0"},
       "VA05Z",
       "M"},
      {"secondary equal to the first diagnosis is blanked",
       {{{"I219", "K590"}, {}}, {{"K590", "I219"}, {}}},
       {"I219", "K590", "K590", ""},
       "I219",
       "K590",
       {"1", "0"},
       "EB10A",
       "D"},
      {"every episode has an excluded diagnosis: kept",
       {{{"I219", "Z501"}, {}}, {{"Z867"}, {}}},
       {"I219", "Z501", "Z867"},
       "I219",
       "Z501",
       {"1", "0"},
       "EB10A",
       "D"},
      {"one episode without: excluded diagnoses blanked, the first too",
       {{{"Z501", "I10X"}, {}}, {{"T312"}, {}}},
       {"", "I10X", "T312"},
       "Z501",
       "I10X",
       {"1", "0"},
       "UZ01Z",
       "U"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spell spell;
    Group(spell, MakeEpisodes(c.episodes));
    EXPECT_EQ(spell.arrayItem("Diagnosis"), c.diagnoses);
    EXPECT_EQ(spell.item("PDiag"), c.pDiag);
    if (c.sDiag) {
      EXPECT_EQ(spell.item("SDiag"), c.sDiag);
    } else {
      // findItem tells a missing item from an empty one, which a comparison with "" could not.
      EXPECT_EQ(spell.findItem("SDiag"), nullptr);
    }
    EXPECT_EQ(ReportFlags(spell), c.reportFlags);
    EXPECT_EQ(spell.item("HRG"), c.hrg);
    EXPECT_EQ(spell.item("GroupingMethodFlag"), c.flag);
  }
}

// Each episode carries values that show where a spell item came from. The second episode is
// dominant through I219 and supplies the specialty 315, the first gives the age 40 for "PSSAge",
// and the last gives "DISMETH". "ADMIMETH" is the same on all three because a change would be a
// spell error, while an age going from 40 to 41 is accepted.
TEST_F(ApcSpellTest, ItemsFromTheFirstDominantAndLastEpisodes) {
  Spell spell;
  Group(spell,
        MakeEpisodes({{{"K590"}, {"U501"}, {{"Age", "40"}, {"ADMIMETH", "21"}}},
                      {{"I219"},
                       {"X652"},
                       {{"Age", "41"},
                        {"ADMIMETH", "21"},
                        {"TRETSPEF", "315"},
                        {"SPCDAYS", "2"},
                        {"EpiDur", "5"}}},
                      {{"I10X"}, {}, {{"DISMETH", "4"}, {"Age", "41"}, {"ADMIMETH", "21"}}}}));
  // "AdmiType" and "AdmiTypeNE" are derived on the spell: class "1" with admission method "21"
  // gives NON and EMR.
  const std::pair<const char*, const char*> expected[] = {
      {"ADMIMETH", "21"},  {"PSSAge", "40"},     {"PSSCLASSPAT", "1"}, {"Age", "41"},
      {"TRETSPEF", "315"}, {"DISMETH", "4"},     {"PBC", "PBC01A"},    {"AgeType", "Adult"},
      {"AdmiType", "NON"}, {"AdmiTypeNE", "EMR"}};
  for (const auto& [name, value] : expected) EXPECT_EQ(spell.item(name), value) << name;
  // Joined in episode order, not with the dominant episode first. U501 gives VC04Z*1 as no day
  // count is set, X652 gives RD01A, and specialty 315 with two days gives SD02A*2.
  EXPECT_EQ(spell.arrayItem("UnbundledHRG"), (Strings{"VC04Z*1", "RD01A", "SD02A*2"}));
  EXPECT_EQ(spell.arrayItem("DiagnosisCC"), (Strings{"I219", "K590", "I10X"}));
  EXPECT_EQ(spell.item("HRG"), "EB10A");
  EXPECT_TRUE(spell.success);
}

TEST_F(ApcSpellTest, DurationsAreSummed) {
  struct Case {
    const char* name;
    Strings durations;
    Strings criticalCare;
    const char* classpat;
    const char* epiDur;
    // The sum before critical care days are taken off, where epiDur is the sum after.
    const char* epiDurValue;
    const char* criticalCareDays;
    const char* reporting;
  };
  // In the first case the third episode's 6 days less 2 critical care days leave 4, so the reduced
  // sum is 3 + 0 + 4 = 7 against an unreduced 3 + 0 + 6 = 9. An empty critical care count adds
  // zero. The other two cases differ only in the class: a total of zero is reported as 1 for class
  // "1" but stays 0 for class "2".
  const Case cases[] = {
      {"reduced durations summed", {"3", "0", "6"}, {"", "", "2"}, "1", "7", "9", "2", "7"},
      {"all zero, ordinary admission reports one", {"0", "0"}, {"", ""}, "1", "0", "0", "0", "1"},
      {"all zero, day case reports zero", {"0", "0"}, {"", ""}, "2", "0", "0", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<EpisodeInput> inputs;
    for (size_t i = 0; i < c.durations.size(); ++i) {
      inputs.push_back({{"I219"},
                        {},
                        {{"EpiDur", c.durations[i]},
                         {"CRITICALCAREDAYS", c.criticalCare[i]},
                         {"CLASSPAT", c.classpat}}});
    }
    Spell spell;
    Group(spell, MakeEpisodes(inputs));
    EXPECT_EQ(spell.item("EpiDur"), c.epiDur);
    EXPECT_EQ(spell.item("SpellEpiDurValue"), c.epiDurValue);
    EXPECT_EQ(spell.item("CRITICALCAREDAYS"), c.criticalCareDays);
    EXPECT_EQ(spell.item("SpellReportingEpiDur"), c.reporting);
  }
}

// These checks compare the episodes with each other or look at the spell's own Id, so every
// episode can succeed while the spell fails.
TEST_F(ApcSpellTest, SpellErrorsMakeTheSpellUngrouped) {
  struct Case {
    const char* name;
    std::vector<EpisodeInput> episodes;
    bool dropSpellId;
    // Keys have the form "field:message id". A problem that occurs twice is filed once: sex going
    // 1, 2, 1 gives a single SEX:10. Different fields are each reported, in the order listed.
    Strings errors;
  };
  const Case cases[] = {
      {"sex changes twice",
       {{{"I219"}, {}, {}}, {{"I219"}, {}, {{"SEX", "2"}}}, {{"I219"}, {}, {}}},
       false,
       {"SEX:10"}},
      {"admission method and source change",
       {{{"I219"}, {}, {}}, {{"I219"}, {}, {{"ADMIMETH", "21"}, {"ADMISORC", "51"}}}},
       false,
       {"ADMIMETH:10", "ADMISORC:10"}},
      {"age falls twice",
       {{{"I219"}, {}, {}}, {{"I219"}, {}, {{"Age", "39"}}}, {{"I219"}, {}, {{"Age", "38"}}}},
       false,
       {"Age:9"}},
      {"age rises too fast",
       {{{"I219"}, {}, {}}, {{"I219"}, {}, {{"Age", "42"}}}},
       false,
       {"Age:8"}},
      {"identifier repeated",
       {{{"I219"}, {}, {}}, {{"I219"}, {}, {{"Id", "1"}}}, {{"I219"}, {}, {{"Id", "1"}}}},
       false,
       {"Id:6"}},
      {"spell without Id", {{{"I219"}, {}, {}}, {{"I219"}, {}, {}}}, true, {"Id:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spell spell;
    testing::FillSpell(spell, MakeEpisodes(c.episodes));
    // The Id has to go after the spell is filled and before it is processed, which is why the two
    // steps are called separately here.
    if (c.dropSpellId) spell.eraseItem("Id");
    ASSERT_TRUE(apc.Process(spell));
    EXPECT_EQ(ErrorKeys(spell), c.errors);
    EXPECT_EQ(spell.item("HRG"), "UZ01Z");
    EXPECT_EQ(spell.item("GroupingMethodFlag"), "U");
    // The diagnosis HRG is still derived and kept. Only the final HRG and its method flag are
    // replaced by the ungrouped result.
    EXPECT_EQ(spell.item("DiagHRG"), "EB10A");
    EXPECT_FALSE(spell.success);
    for (const Episode& episode : spell.episodes) EXPECT_TRUE(episode.success);
  }
}

// The merged record can fail the same coding checks as the episode it came from. For UZ01 to UZ06
// the message stays on the episode alone, whereas UZ15 and the global exception also appear on the
// spell.
TEST_F(ApcSpellTest, SpellLevelCodingErrorsAreKeptOnTheEpisodesOnly) {
  struct Case {
    const char* name;
    EpisodeInput failing;
    int messageId;
    bool keptOnSpell;
  };
  const Case cases[] = {
      {"UZ01", {{"R69X"}, {}, {}}, kMsgUz01InvalidPrimaryDiagnosis, false},
      {"UZ02", {{"R688"}, {}, {}}, kMsgUz02PoorlyCodedPrimaryDiagnosis, false},
      {"UZ03", {{"P070"}, {}, {}}, kMsgUz03DiagnosisConflictsWithAge, false},
      {"UZ04", {{"M796"}, {}, {}}, kMsgUz04DiagnosisConflictsWithSite, false},
      {"UZ05", {{"I219"}, {"X999"}, {}}, kMsgUz05InvalidProcedure, false},
      {"UZ06", {{"I219"}, {"X998"}, {}}, kMsgUz06PoorlyCodedProcedure, false},
      {"UZ15 stays", {{"T309"}, {}, {}}, kMsgUz15BurnsUnspecified, true},
      {"global exception stays", {{"B200"}, {}, {}}, kMsgFreeText, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spell spell;
    Group(spell, MakeEpisodes({c.failing, {{"I10X"}, {}, {}}}));
    // Stops the test here if the count is wrong, since errors[0] is read below.
    ASSERT_EQ(spell.episodes[0].errors.size(), 1u);
    EXPECT_EQ(spell.episodes[0].errors[0].messageId, c.messageId);
    Strings expected;
    if (c.keptOnSpell)
      expected.push_back(spell.episodes[0].errors[0].field + ":" + std::to_string(c.messageId));
    EXPECT_EQ(ErrorKeys(spell), expected);
    EXPECT_EQ(spell.item("HRG"), "UZ01Z");
    // The spell fails even where its own error list is empty, so callers must not take an empty
    // list for success.
    EXPECT_FALSE(spell.success);
  }
}

// I10X yields no HRG candidate, which leaves the episode at UZ01Z. That is a result and not a
// failure, so neither the episode nor the spell loses its success flag.
TEST_F(ApcSpellTest, EpisodeWithoutCandidateStillSucceedsInsideASpell) {
  Spell spell;
  Group(spell, MakeEpisodes({{{"I219"}, {}}, {{"I10X"}, {}}}));
  EXPECT_EQ(spell.episodes[1].item("HRG"), "UZ01Z");
  EXPECT_EQ(spell.episodes[1].item("GroupingMethodFlag"), "U");
  EXPECT_TRUE(spell.episodes[1].success);
  EXPECT_EQ(spell.item("HRG"), "EB10A");
  EXPECT_TRUE(spell.success);
}

TEST_F(ApcSpellTest, ZeroEpisodeSpell) {
  Spell spell;
  Group(spell, {});
  // Two errors in a fixed order: message 7 with an empty field name, then the free text error that
  // carries the wording checked below.
  EXPECT_EQ(ErrorKeys(spell), (Strings{":7", "SPELL:1"}));
  EXPECT_EQ(spell.errors[1].value, "Zero episode spell");
  EXPECT_EQ(spell.item("EpiCount"), "0");
  EXPECT_EQ(spell.item("HRG"), "UZ01Z");
  EXPECT_EQ(spell.item("GroupingMethodFlag"), "U");
  EXPECT_EQ(spell.item("PBC"), "PBC02U1");
  // The list is empty rather than holding a blank entry, as there were no diagnoses to copy.
  EXPECT_TRUE(spell.arrayItem("DiagnosisCC").empty());
  EXPECT_FALSE(spell.success);
}

// 88 episodes get the same message 7 as an empty spell. The episodes are still grouped and
// succeed, and "EpiCount" holds the real number. Only the spell is ungrouped.
TEST_F(ApcSpellTest, SpellOfEightyEightEpisodes) {
  std::vector<EpisodeInput> inputs(88, EpisodeInput{{"I219"}, {}, {}});
  Spell spell;
  Group(spell, MakeEpisodes(inputs));
  EXPECT_EQ(ErrorKeys(spell), Strings{":7"});
  EXPECT_EQ(spell.item("EpiCount"), "88");
  EXPECT_EQ(spell.item("HRG"), "UZ01Z");
  EXPECT_FALSE(spell.success);
  for (const Episode& episode : spell.episodes) EXPECT_TRUE(episode.success);
}

TEST_F(ApcSpellTest, FailedEpisodeFailsTheSpellButTheSpellStepsStillRun) {
  Spell spell;
  // The second episode has no diagnosis and fails. The spell steps still run on what remains: W371
  // gives "ProcHRG", then the failure sets the final HRG to UZ01Z.
  Group(spell, MakeEpisodes({{{"I219"}, {"W371"}}, {{}, {}}}));
  EXPECT_FALSE(spell.episodes[1].success);
  EXPECT_EQ(spell.item("ProcHRG"), "HN12A");
  EXPECT_EQ(spell.item("HRG"), "UZ01Z");
  EXPECT_EQ(spell.item("GroupingMethodFlag"), "U");
  // The episode without diagnoses adds no blank entry to the merged list.
  EXPECT_EQ(spell.arrayItem("Diagnosis"), Strings{"I219"});
  EXPECT_FALSE(spell.success);
  EXPECT_EQ(spell.findArrayItem("SpellSSC"), nullptr);
}

}  // namespace
}  // namespace hrg
