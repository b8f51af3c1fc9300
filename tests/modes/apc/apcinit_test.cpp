// Set-up of the admitted patient care mode: field lists, what Init requires
// of the reference data, and what a repeated or failed Init leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apcfixture.h"
#include "modes/apc/apcprocessor.h"

namespace hrg {
namespace {

using testing::BuildApcReferenceData;
using testing::MakeEpisode;
using Strings = std::vector<std::string>;

// Removes a setting with everything below it; a name that isn't there is ignored.
void EraseSetting(ReferenceData& data, const char* setting) { data.triggers.erase(setting); }
// The setting must exist, because the result of find is used directly. Erasing its last kind
// leaves the setting itself in place, but empty.
void EraseKind(ReferenceData& data, const char* setting, const char* kind) {
  data.triggers.find(setting)->second.erase(kind);
}
void EraseList(ReferenceData& data, const char* list) { data.codeLists.erase(list); }

// The expected lists are compared as whole vectors, so order and repetition count as well as
// content.
const Strings kInputEpisodeFields = {"PROCODET",
                                     "Age",
                                     "SEX",
                                     "CLASSPAT",
                                     "ADMISORC",
                                     "ADMIMETH",
                                     "DISDEST",
                                     "DISMETH",
                                     "EpiDur",
                                     "MAINSPEF",
                                     "NEOCARE",
                                     "TRETSPEF",
                                     "Diagnosis",
                                     "Procedure",
                                     "CRITICALCAREDAYS",
                                     "REHABILITATIONDAYS",
                                     "SPCDAYS"};
const Strings kOutputSpellFields = {"HRG",   "GroupingMethodFlag", "DGVP",     "PDiag",
                                    "SDiag", "EpiCount",           "EpiDur",   "CRITICALCAREDAYS",
                                    "PBC",   "UnbundledHRG",       "SpellSSC", "BP"};
const Strings kOutputEpisodeFields = {"HRG",    "GroupingMethodFlag", "DGVP",         "PBC",
                                      "EpiDur", "SpellReportFlag",    "UnbundledHRG", "SSC"};

// Holds only after a successful Init. It is used again after a second Init, to catch names added
// twice, and after a failed one, to catch lists that were cleared or half rebuilt.
void ExpectFieldLists(const APCProcessor& apc) {
  EXPECT_TRUE(apc.GetInputSpellFields().empty());
  EXPECT_EQ(apc.GetInputEpisodeFields(), kInputEpisodeFields);
  EXPECT_EQ(apc.GetOutputSpellFields(), kOutputSpellFields);
  EXPECT_EQ(apc.GetOutputEpisodeFields(), kOutputEpisodeFields);
}

// Groups one valid diagnosis-only episode and returns it.
Episode GroupDiagnosisEpisode(const APCProcessor& apc, Spell& spell) {
  // FillSpell supplies the spell Id here, and the episode is added afterwards. Without an Id the
  // spell would fail its own validation with Id:2.
  testing::FillSpell(spell, {});
  spell.episodes.push_back(MakeEpisode("1", {"I219"}));
  EXPECT_TRUE(apc.Process(spell));
  // Returns a copy, so callers can go on using the episode after their spell is gone.
  return spell.episodes.front();
}

// Name, description, episode limit and the hide setting are available before Init, whereas the
// output episode fields are still empty then.
TEST(ApcInitTest, ConstantsAndFieldListsEachNameOnceAfterRepeatedInit) {
  ReferenceData data;
  BuildApcReferenceData(data);
  APCProcessor apc;
  EXPECT_STREQ(apc.GetName(), "APC");
  EXPECT_STREQ(apc.GetDescription(), "Admitted Patient Care (APC)");
  EXPECT_EQ(apc.GetMaxEpisodes(), 87);
  EXPECT_FALSE(apc.GetHideSpellOutput());
  EXPECT_TRUE(apc.GetOutputEpisodeFields().empty());
  ASSERT_TRUE(apc.Init(data));
  // The second Init must replace the field lists; appending to them would list each name twice.
  ASSERT_TRUE(apc.Init(data));
  ExpectFieldLists(apc);
}

// Takes one table at a time out of otherwise complete data, so a failing Init can be traced to
// that table. Each row is tried on a new processor and on one that was already initialised.
TEST(ApcInitTest, EveryRequiredTableMakesInitFail) {
  struct Case {
    const char* name;
    std::function<void(ReferenceData&)> remove;
  };
  const Case cases[] = {
      {"Approach", [](ReferenceData& d) { EraseList(d, "Approach"); }},
      {"Site", [](ReferenceData& d) { EraseList(d, "Site"); }},
      {"Uassess", [](ReferenceData& d) { EraseSetting(d, "Uassess"); }},
      {"UChem1", [](ReferenceData& d) { EraseSetting(d, "UChem1"); }},
      {"UChem2 OPCS", [](ReferenceData& d) { EraseKind(d, "UChem2", "OPCS"); }},
      {"UDrugs", [](ReferenceData& d) { EraseSetting(d, "UDrugs"); }},
      {"URad", [](ReferenceData& d) { EraseSetting(d, "URad"); }},
      {"UNPCC without TRETSPEF",
       [](ReferenceData& d) {
         // Adds another kind first so that the setting isn't left empty. Init accepts data without
         // UNPCC at all, so this row has to show that UNPCC being present without TRETSPEF is an
         // error.
         d.triggers["UNPCC"]["OTHER"]["1"];
         EraseKind(d, "UNPCC", "TRETSPEF");
       }},
      {"URadiot1", [](ReferenceData& d) { EraseSetting(d, "URadiot1"); }},
      {"URadiot2", [](ReferenceData& d) { EraseSetting(d, "URadiot2"); }},
      {"Urehab", [](ReferenceData& d) { EraseSetting(d, "Urehab"); }},
      {"URenal OPCS", [](ReferenceData& d) { EraseKind(d, "URenal", "OPCS"); }},
      {"USPC1", [](ReferenceData& d) { EraseSetting(d, "USPC1"); }},
      {"USPC3 SPC", [](ReferenceData& d) { EraseKind(d, "USPC3", "SPC"); }},
      {"Core7 Default value 0",
       [](ReferenceData& d) { d.triggers["Core7"]["Default"].erase("0"); }},
      {"Core3 HRG6", [](ReferenceData& d) { EraseSetting(d, "Core3"); }},
      {"Core4 ICD", [](ReferenceData& d) { EraseKind(d, "Core4", "ICD"); }},
      {"Core4 OPCS", [](ReferenceData& d) { EraseKind(d, "Core4", "OPCS"); }},
      {"MTPH", [](ReferenceData& d) { EraseList(d, "MTPH"); }},
      {"Core1 OPCS", [](ReferenceData& d) { EraseKind(d, "Core1", "OPCS"); }},
      {"ProcHier", [](ReferenceData& d) { EraseList(d, "ProcHier"); }},
      {"Core5 Default value 0",
       [](ReferenceData& d) { d.triggers["Core5"]["Default"].erase("0"); }},
      {"Core1 ICD", [](ReferenceData& d) { EraseKind(d, "Core1", "ICD"); }},
      {"PBC1", [](ReferenceData& d) { EraseSetting(d, "PBC1"); }},
      {"DiagHier", [](ReferenceData& d) { EraseList(d, "DiagHier"); }},
      {"PNCO", [](ReferenceData& d) { EraseList(d, "PNCO"); }},
      {"ABP1", [](ReferenceData& d) { EraseSetting(d, "ABP1"); }},
      {"ABP1 HRG7",
       [](ReferenceData& d) {
         // As with UNPCC, the extra kind keeps ABP1 from being empty, so that what fails is the
         // missing HRG7 kind and not the missing setting, which the row before covers.
         d.triggers["ABP1"]["HRG6"]["1"];
         EraseKind(d, "ABP1", "HRG7");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceData data;
    BuildApcReferenceData(data);
    c.remove(data);
    APCProcessor fresh;
    // A processor that never initialised must not show field lists from the steps that succeeded
    // before the failure.
    EXPECT_FALSE(fresh.Init(data));
    EXPECT_TRUE(fresh.GetOutputSpellFields().empty());
    EXPECT_TRUE(fresh.GetInputEpisodeFields().empty());

    // A failed Init after a successful one keeps the lists it had.
    ReferenceData complete;
    BuildApcReferenceData(complete);
    APCProcessor reused;
    // Uses an assertion that ends the test, since the checks below mean nothing unless the first
    // Init filled the lists.
    ASSERT_TRUE(reused.Init(complete));
    EXPECT_FALSE(reused.Init(data));
    ExpectFieldLists(reused);
  }
}

// UNPCC is the optional setting: Init succeeds without it and grouping goes on.
TEST(ApcInitTest, WithoutUnpccTheSpecialtyCategoryIsSkipped) {
  ReferenceData data;
  BuildApcReferenceData(data);
  EraseSetting(data, "UNPCC");
  APCProcessor apc;
  ASSERT_TRUE(apc.Init(data));
  Spell spell;
  testing::FillSpell(spell, {});
  // Specialty 951 is chosen because its UNPCC trigger gives UZ01Z. If the category were still
  // searched, the unbundled list would not be empty.
  spell.episodes.push_back(MakeEpisode("1", {"I219"}, {}, {{"TRETSPEF", "951"}}));
  ASSERT_TRUE(apc.Process(spell));
  EXPECT_TRUE(spell.episodes[0].arrayItem("UnbundledHRG").empty());
  EXPECT_TRUE(spell.episodes[0].success);
}

// A missing validation list is tolerated, unlike a missing trigger table or code list. With the
// list in place, SEX "9" would give the error SEX:3; without it the value passes unchecked.
TEST(ApcInitTest, MissingValidationListOnlyDropsItsRule) {
  ReferenceData data;
  BuildApcReferenceData(data);
  data.validationLists.erase("SEX");
  APCProcessor apc;
  ASSERT_TRUE(apc.Init(data));
  Spell spell;
  testing::FillSpell(spell, {});
  spell.episodes.push_back(MakeEpisode("1", {"I219"}, {}, {{"SEX", "9"}}));
  ASSERT_TRUE(apc.Process(spell));
  EXPECT_TRUE(spell.episodes[0].errors.empty());
}

// Both sets of data stay alive to the end of the test, so the outcome depends on which validators
// are in use and not on the lifetime of the tables.
TEST(ApcInitTest, SecondInitReplacesTheValidators) {
  ReferenceData first;
  BuildApcReferenceData(first);
  APCProcessor apc;
  ASSERT_TRUE(apc.Init(first));
  ReferenceData second;
  BuildApcReferenceData(second);
  // Just the second data set accepts "9". An old SEX validator still in force, alone or beside the
  // new one, would report an error below.
  second.validationLists["SEX"].insert("9");
  ASSERT_TRUE(apc.Init(second));
  Spell spell;
  testing::FillSpell(spell, {});
  spell.episodes.push_back(MakeEpisode("1", {"I219"}, {}, {{"SEX", "9"}}));
  ASSERT_TRUE(apc.Process(spell));
  EXPECT_TRUE(spell.episodes[0].errors.empty());
  EXPECT_EQ(spell.episodes[0].item("HRG"), "EB10A");
}

// A processor that worked on one set of tables fails to initialise on another. The test then finds
// out, step by step, which tables it reads: the new ones up to the failure, none after it, and the
// old ones nowhere.
TEST(ApcInitTest, FailedInitKeepsNoBindingIntoEarlierTables) {
  ReferenceData first;
  BuildApcReferenceData(first);
  APCProcessor apc;
  ASSERT_TRUE(apc.Init(first));
  {
    // Confirms that the diagnosis step was bound and working first, so its missing result later
    // can be put down to the failed Init.
    Spell spell;
    EXPECT_EQ(GroupDiagnosisEpisode(apc, spell).item("HRG"), "EB10A");
  }
  // Core5 is bound at step 10: the steps before it bind the new tables, the
  // diagnosis and classification steps after it stay unbound.
  ReferenceData second;
  BuildApcReferenceData(second);
  EraseSetting(second, "Core5");
  EXPECT_FALSE(apc.Init(second));
  // The message names the mode, the path of the missing trigger value as setting, kind and value,
  // and the source table.
  EXPECT_EQ(apc.initFailure(),
            "APC: trigger value Core5/Default/0 missing from TriggerAndRulesToHrg.csv.enc");
  // A binding left on the first tables would now find these HRGs.
  first.triggers["Core1"]["ICD"]["I219"].front().entries.front().hrg = "EB99Z";
  // The old tables now give HN99Z for W371 while the new ones keep HN12A, so the procedure check
  // at the end can tell which set was read.
  first.triggers["Core1"]["OPCS"]["W371"].front().entries.front().hrg = "HN99Z";
  {
    Spell spell;
    Episode episode = GroupDiagnosisEpisode(apc, spell);
    // The items must be absent altogether. A leftover binding to the first tables would have
    // written EB99Z here.
    EXPECT_EQ(episode.findItem("DiagHRG"), nullptr);
    EXPECT_EQ(episode.findItem("ExceptHRG"), nullptr);
    // Without the classification tables the fallback PBC02U1 appears in place of PBC01A, and with
    // no candidate left the HRG becomes UZ01Z. No error is recorded, as the input itself is valid.
    EXPECT_EQ(episode.item("PBC"), "PBC02U1");
    EXPECT_EQ(episode.item("HRG"), "UZ01Z");
    EXPECT_TRUE(episode.errors.empty());
  }
  // The procedure step, bound before the failure, reads the new tables.
  Spell spell;
  testing::FillSpell(spell, {});
  // A procedure is needed this time, because W371 exercises a step that was bound before Core5
  // failed.
  spell.episodes.push_back(MakeEpisode("1", {"I219"}, {"W371"}, {{"SEX", "9"}}));
  ASSERT_TRUE(apc.Process(spell));
  EXPECT_EQ(spell.episodes.front().item("ProcHRG"),
            second.triggers["Core1"]["OPCS"]["W371"].front().entries.front().hrg);
}

// Process still returns true on a processor without Init; the failure shows in the results and not
// in the return value.
TEST(ApcInitTest, UnboundModeGroupsNothing) {
  // Without an Init nothing is bound: every episode and the spell fail
  // without a trigger search.
  APCProcessor apc;
  Spell spell;
  Episode episode = GroupDiagnosisEpisode(apc, spell);
  EXPECT_EQ(episode.item("HRG"), "UZ01Z");
  EXPECT_EQ(episode.item("GroupingMethodFlag"), "U");
  EXPECT_FALSE(episode.success);
  EXPECT_FALSE(spell.success);

  // With no episode to carry the result, the UZ01Z is written on the spell record itself.
  Spell empty;
  testing::FillSpell(empty, {});
  ASSERT_TRUE(apc.Process(empty));
  EXPECT_EQ(empty.item("HRG"), "UZ01Z");
  EXPECT_FALSE(empty.success);
}

// Calls SelectHrg on a bare record, without Init or reference data, so the choice between
// ready-made candidates is tested apart from the steps that derive them.
TEST(SelectHrgTest, PrecedenceAndTheChapterUBlock) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> items;
    bool withError;
    const char* hrg;
    const char* flag;  // null: not written
  };
  // Each precedence row sets two candidates and expects the stronger one with its flag. The last
  // rows cover what stops the selection: a chapter U candidate in any place, even behind a valid
  // ProcHRG, or an error on the record. An HRG already there then stays and gets no flag;
  // otherwise UZ01Z is written with "U".
  const Case cases[] = {
      {"trauma first", {{"TraumaHRG", "VA01Z"}, {"BurnHRG", "JB07Z"}}, false, "VA01Z", "M"},
      {"burns before procedure", {{"BurnHRG", "JB07Z"}, {"ProcHRG", "HN12A"}}, false, "JB07Z", "B"},
      {"exception before diagnosis",
       {{"ExceptHRG", "WJ06A"}, {"DiagHRG", "EB10A"}},
       false,
       "WJ06A",
       "G"},
      {"empty candidates skipped", {{"TraumaHRG", ""}, {"DiagHRG", "EB10A"}}, false, "EB10A", "D"},
      {"chapter U anywhere blocks",
       {{"ProcHRG", "HN12A"}, {"DiagHRG", "UZ01Z"}},
       false,
       "UZ01Z",
       "U"},
      {"chapter U keeps an existing HRG",
       {{"HRG", "AA01A"}, {"DiagHRG", "UZ01Z"}},
       false,
       "AA01A",
       nullptr},
      {"errors keep an existing HRG",
       {{"HRG", "AA01A"}, {"DiagHRG", "EB10A"}},
       true,
       "AA01A",
       nullptr},
      {"errors and no HRG", {{"DiagHRG", "EB10A"}}, true, "UZ01Z", "U"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecord record;
    for (const auto& [name, value] : c.items) record.item(name) = value;
    // The content of the error doesn't matter to these rows, just its presence: DiagHRG EB10A
    // would be selected without it.
    if (c.withError) record.addError(ErrorEntry::Plain("SEX", "9", kMsgInvalid, kSectionEpisode));
    APCProcessor::SelectHrg(record);
    EXPECT_EQ(record.item("HRG"), c.hrg);
    if (c.flag) {
      EXPECT_EQ(record.item("GroupingMethodFlag"), c.flag);
    } else {
      // A kept HRG must leave no flag behind, not even an empty one.
      EXPECT_EQ(record.findItem("GroupingMethodFlag"), nullptr);
    }
  }
}

}  // namespace
}  // namespace hrg
