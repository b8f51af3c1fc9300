#include "modes/criticalcare/ncc.h"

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

// A valid day of a term baby of 3 kg, ten days old, not discharged that day.
Episode Day(StringList activities = {"03"}) {
  return BuildEpisode({{"CCDate", "20220401"},
                       {"DISDATE", "20220430"},
                       {"DISMETH", "1"},
                       {"NCC_CCUF", "01"},
                       {"Age_days", "10"},
                       {"GestLen", "40"},
                       {"PerWt", "3.000"}},
                      {{"CCAC", std::move(activities)}});
}

using NccTest = testing::CareSettingsModeTest<NCCProcessor>;

TEST_F(NccTest, DescribesItselfAndListsItsFields) {
  EXPECT_STREQ(mode.GetName(), "NCC");
  EXPECT_STREQ(mode.GetDescription(), "Neonatal Critical Care (NCC)");
  EXPECT_EQ(mode.GetMaxEpisodes(), 99);
  EXPECT_TRUE(mode.GetHideSpellOutput());
  EXPECT_EQ(mode.GetInputEpisodeFields(),
            (FieldList{"PROCODET", "CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH",
                       "GestLen", "PerWt", "CCAC"}));
  EXPECT_EQ(mode.GetOutputEpisodeFields(), FieldList{"HRG"});
  EXPECT_TRUE(mode.GetInputSpellFields().empty());
  EXPECT_TRUE(mode.GetOutputSpellFields().empty());
}

TEST(NccWeightBandTest, ChecksTheFormAndBandsTheWeight) {
  struct Case {
    const char* weight;
    const char* band;  // null: unusable
  };
  const Case cases[] = {
      {"1.5", "0001_2000"},   {"2", "0001_2000"},   {"2.000", "0001_2000"},
      {"0.001", "0001_2000"}, {".5", "0001_2000"},  {"2.001", "2001_9999"},
      {"2.01", "2001_9999"},  {"5.", "2001_9999"},  {"9.999", "2001_9999"},
      {"10", nullptr},        {"999.999", nullptr}, {"0", nullptr},
      {"0.000", nullptr},     {"", nullptr},        {".", nullptr},
      {"1234", nullptr},      {"1234.5", nullptr},  {"1.2345", nullptr},
      {"1,5", nullptr},       {"1.2.3", nullptr},   {"-1.5", nullptr},
      {"+1.5", nullptr},      {" 1.5", nullptr},    {"1.5 ", nullptr},
      {"1e0", nullptr},       {"0x1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight);
    std::optional<std::string_view> band = WeightBand(c.weight);
    if (c.band) {
      ASSERT_TRUE(band.has_value());
      EXPECT_EQ(*band, c.band);
    } else {
      EXPECT_FALSE(band.has_value()) << *band;
    }
  }
}

TEST_F(NccTest, UnusableWeightIsReportedAgainstPerWt) {
  struct Case {
    const char* name;
    std::function<void(Episode&)> change;
    const char* band;  // null: no "PerWtBand" item
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"usable weight", [](Episode& e) { e.item("PerWt") = "1.5"; }, "0001_2000", {}},
      {"weight of 10 kg",
       [](Episode& e) { e.item("PerWt") = "10"; },
       "10",
       {ErrorLine("PerWt", "10", "", kMsgInvalid)}},
      {"comma",
       [](Episode& e) { e.item("PerWt") = "1,5"; },
       "1,5",
       {ErrorLine("PerWt", "1,5", "", kMsgInvalid)}},
      {"empty weight",
       [](Episode& e) { e.item("PerWt") = ""; },
       "",
       {ErrorLine("PerWt", "", "", kMsgBlank)}},
      {"no weight",
       [](Episode& e) { e.eraseItem("PerWt"); },
       "",
       {ErrorLine("PerWt", "", "", kMsgBlank)}},
      {"band given in the request is kept",
       [](Episode& e) {
         e.item("PerWt") = "10";
         e.item("PerWtBand") = "2001_9999";
       },
       "2001_9999",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode weighed = Day();
    c.change(weighed);
    Group({std::move(weighed)});
    EXPECT_EQ(day(0).itemOrEmpty("PerWtBand"), c.band);
    EXPECT_EQ(ErrorLines(day(0)), c.errors);
    EXPECT_EQ(day(0).success, c.errors.empty());
  }
}

TEST_F(NccTest, AppendsDerivedActivityCodesBeforeGrouping) {
  struct Case {
    const char* name;
    std::function<void(Episode&)> change;
    StringList activities;
    const char* hrg;
    const char* position;
  };
  auto set = [](std::vector<std::pair<const char*, const char*>> items) {
    return [items](Episode& e) {
      for (const auto& [name, value] : items) e.item(name) = value;
    };
  };
  const Case cases[] = {
      {"nothing derived", set({}), {"03"}, "XA04Z", "0"},
      {"empty codes get 99", [](Episode& e) { e.arrayItem("CCAC").clear(); }, {"99"}, "XA05Z", "0"},
      {"blank code is not empty",
       [](Episode& e) { e.arrayItem("CCAC") = {""}; },
       {""},
       nullptr,
       nullptr},
      {"rank 0 counts", [](Episode& e) { e.arrayItem("CCAC") = {"20"}; }, {"20"}, "XA20Z", "0"},
      {"empty codes, 30 weeks",
       [](Episode& e) {
         e.arrayItem("CCAC").clear();
         e.item("GestLen") = "30";
       },
       {"99", "09"},
       "XA01Z",
       "1"},
      {"33 weeks", set({{"GestLen", "33"}}), {"03", "09"}, "XA01Z", "1"},
      {"34 weeks, 7 days", set({{"GestLen", "34"}, {"Age_days", "7"}}), {"03", "09"}, "XA01Z", "1"},
      {"34 weeks, 8 days", set({{"GestLen", "34"}, {"Age_days", "8"}}), {"03"}, "XA04Z", "0"},
      {"35 weeks, 2 days", set({{"GestLen", "35"}, {"Age_days", "2"}}), {"03", "09"}, "XA01Z", "1"},
      {"35 weeks, 3 days", set({{"GestLen", "35"}, {"Age_days", "3"}}), {"03"}, "XA04Z", "0"},
      {"36 weeks, 2 days, light",
       set({{"GestLen", "36"}, {"Age_days", "2"}, {"PerWt", "2"}}),
       {"03", "09"},
       "XA01Z",
       "1"},
      {"36 weeks, 2 days, heavier",
       set({{"GestLen", "36"}, {"Age_days", "2"}, {"PerWt", "2.001"}}),
       {"03"},
       "XA04Z",
       "0"},
      {"36 weeks, 3 days, light",
       set({{"GestLen", "36"}, {"Age_days", "3"}, {"PerWt", "1"}}),
       {"03"},
       "XA04Z",
       "0"},
      {"died on this day",
       set({{"DISMETH", "4"}, {"DISDATE", "20220401"}}),
       {"03", "01"},
       "XA03Z",
       "1"},
      {"died on another day", set({{"DISMETH", "4"}}), {"03"}, "XA04Z", "0"},
      {"discharged alive this day", set({{"DISDATE", "20220401"}}), {"03"}, "XA04Z", "0"},
      {"unit 13 with code 03", set({{"NCC_CCUF", "13"}}), {"03", "01"}, "XA03Z", "1"},
      {"unit 13 with code 3",
       [](Episode& e) {
         e.item("NCC_CCUF") = "13";
         e.arrayItem("CCAC") = {"3"};
       },
       {"3", "01"},
       "XA03Z",
       "1"},
      {"unit 13 without either code",
       [](Episode& e) {
         e.item("NCC_CCUF") = "13";
         e.arrayItem("CCAC") = {"20"};
       },
       {"20"},
       "XA20Z",
       "0"},
      {"every code, tie to the earlier",
       [](Episode& e) {
         e.arrayItem("CCAC").clear();
         e.item("GestLen") = "30";
         e.item("DISMETH") = "4";
         e.item("DISDATE") = "20220401";
       },
       {"99", "09", "01"},
       "XA01Z",
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode derived = Day();
    c.change(derived);
    Group({std::move(derived)});
    EXPECT_TRUE(ErrorLines(day(0)).empty()) << ErrorLines(day(0)).front();
    EXPECT_TRUE(day(0).success);
    EXPECT_EQ(day(0).arrayItem("CCAC"), c.activities);
    if (!c.hrg) {
      EXPECT_EQ(day(0).findItem("HRG"), nullptr);
      continue;
    }
    EXPECT_EQ(day(0).itemOrEmpty("HRG"), c.hrg);
    EXPECT_EQ(day(0).itemOrEmpty("GateTriggerField"), "CCAC");
    EXPECT_EQ(day(0).itemOrEmpty("GateTriggerPos"), c.position);
    EXPECT_EQ(day(0).findItem("GroupingMethodFlag"), nullptr);
  }
}

TEST_F(NccTest, NeonatalErrorCodesFailTheDay) {
  struct Case {
    const char* name;
    StringList activities;
    std::vector<std::string> errors;
    const char* hrg;
    const char* hrgError;  // null: no "HRG_ERROR" item
  };
  const Case cases[] = {
      {"UZ11",
       {"03", "11"},
       {ErrorLine("CCAC", "11", "1", kMsgUz11NeonatalError)},
       "UZ01Z",
       nullptr},
      {"UZ21", {"21"}, {ErrorLine("CCAC", "21", "0", kMsgUz21CcacInappropriate)}, "UZ01Z", nullptr},
      {"other UZ code is only recorded", {"05"}, {}, "XA09Z", "UZ99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Group({Day(c.activities)});
    EXPECT_EQ(ErrorLines(day(0)), c.errors);
    EXPECT_EQ(day(0).itemOrEmpty("HRG"), c.hrg);
    EXPECT_EQ(day(0).success, c.errors.empty());
    EXPECT_EQ(day(0).findItem("GroupingMethodFlag") != nullptr, !c.errors.empty());
    if (c.hrgError) {
      EXPECT_EQ(day(0).itemOrEmpty("HRG_ERROR"), c.hrgError);
    } else {
      EXPECT_EQ(day(0).findItem("HRG_ERROR"), nullptr);
    }
    EXPECT_TRUE(spell().success);  // the days' results do not enter the spell's
  }
}

TEST_F(NccTest, InvalidDayIsNeitherExtendedNorGrouped) {
  struct Case {
    const char* name;
    std::function<void(Episode&)> change;
    std::vector<std::string> errors;
    const char* ageAfter;
  };
  const Case cases[] = {
      {"CCDate missing",
       [](Episode& e) { e.eraseItem("CCDate"); },
       {ErrorLine("CCDate", "", "", kMsgBlank)},
       "10"},
      {"DISDATE 31 April",
       [](Episode& e) { e.item("DISDATE") = "20220431"; },
       {ErrorLine("DISDATE", "20220431", "", kMsgInvalid)},
       "10"},
      {"DISMETH missing",
       [](Episode& e) { e.eraseItem("DISMETH"); },
       {ErrorLine("DISMETH", "", "", kMsgBlank)},
       "10"},
      {"age invalid is repaired",
       [](Episode& e) { e.item("Age_days") = "x"; },
       {ErrorLine("Age_days", "x", "", kMsgInvalid)},
       "0"},
      {"gestation invalid and unit missing",
       [](Episode& e) {
         e.item("GestLen") = "41";
         e.eraseItem("NCC_CCUF");
       },
       {ErrorLine("NCC_CCUF", "", "", kMsgBlank), ErrorLine("GestLen", "41", "", kMsgInvalid)},
       "10"},
      {"activity code invalid",
       [](Episode& e) {
         e.arrayItem("CCAC").clear();
         e.arrayItem("CCAC").push_back("XX");
       },
       {ErrorLine("CCAC", "XX", "0", kMsgInvalid)},
       "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode faulty = Day({});
    faulty.item("GestLen") = "30";  // would derive "99" and "09" on a valid day
    c.change(faulty);
    const StringList activities = faulty.arrayItem("CCAC");
    Group({std::move(faulty), Day()});
    EXPECT_EQ(ErrorLines(day(0)), c.errors);
    EXPECT_EQ(day(0).arrayItem("CCAC"), activities);
    EXPECT_EQ(day(0).itemOrEmpty("HRG"), "UZ01Z");
    EXPECT_EQ(day(0).itemOrEmpty("GroupingMethodFlag"), "U");
    EXPECT_EQ(day(0).findItem("DomCC"), nullptr);
    EXPECT_EQ(day(0).itemOrEmpty("Age_days"), c.ageAfter);
    EXPECT_FALSE(day(0).success);
    EXPECT_TRUE(day(1).success);
    EXPECT_TRUE(spell().success);
  }
}

TEST_F(NccTest, SpellSucceedsUnlessTheSpellItselfHasErrors) {
  Group({});
  EXPECT_TRUE(spell().success);

  current.emplace();
  current->episodes.push_back(Day());
  current->addError(ErrorEntry::Plain("Id", "", kMsgBlank, kSectionSpell));
  ASSERT_TRUE(mode.Process(*current));
  EXPECT_TRUE(day(0).success);
  EXPECT_FALSE(spell().success);
}

TEST(NccInitTest, FailsWhenATableIsMissing) {
  struct Case {
    const char* name;
    std::function<void(ReferenceData&)> remove;
    bool initialises;
  };
  const Case cases[] = {
      {"Approach", [](ReferenceData& d) { d.codeLists.erase("Approach"); }, false},
      {"Site", [](ReferenceData& d) { d.codeLists.erase("Site"); }, false},
      {"NCCHier", [](ReferenceData& d) { d.codeLists.erase("NCCHier"); }, false},
      {"NCC1", [](ReferenceData& d) { d.triggers.erase("NCC1"); }, false},
      {"NCC1 CCAC", [](ReferenceData& d) { d.triggers["NCC1"].erase("CCAC"); }, false},
      {"paediatric tables are not needed",
       [](ReferenceData& d) {
         d.codeLists.erase("PCCHier");
         d.triggers.erase("PCC1");
         d.triggers.erase("PCC2");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceData data;
    testing::BuildCareSettingsFixture(data);
    c.remove(data);
    NCCProcessor mode;
    EXPECT_EQ(mode.Init(data), c.initialises);
    EXPECT_EQ(mode.GetInputEpisodeFields().empty(), !c.initialises);
  }
}

TEST(NccInitTest, ProcessWithoutSuccessfulInitFilesAnErrorAndGroupsNothing) {
  ReferenceData incomplete;
  testing::BuildCareSettingsFixture(incomplete);
  incomplete.triggers.erase("NCC1");
  NCCProcessor failed;
  ASSERT_FALSE(failed.Init(incomplete));
  NCCProcessor never;
  for (const NCCProcessor* mode : {&failed, &never}) {
    Spell spell;
    spell.episodes.push_back(Day());
    EXPECT_FALSE(mode->Process(spell));
    EXPECT_FALSE(spell.success);
    EXPECT_EQ(ErrorLines(spell),
              std::vector<std::string>{
                  ErrorLine("PLUGIN", "NCC Processor has not been initialised", "", kMsgFreeText)});
    EXPECT_EQ(spell.episodes[0].findItem("PerWtBand"), nullptr);
    EXPECT_EQ(spell.episodes[0].findItem("HRG"), nullptr);
  }
}

TEST(NccInitTest, SecondInitRebuildsListsAndDropsTheOldTables) {
  NCCProcessor mode;
  {
    ReferenceData first;
    testing::BuildCareSettingsFixture(first);
    ASSERT_TRUE(mode.Init(first));
    ASSERT_TRUE(mode.Init(first));
    EXPECT_EQ(mode.GetInputEpisodeFields().size(), 9u);
    EXPECT_EQ(mode.GetOutputEpisodeFields(), FieldList{"HRG"});
  }
  ReferenceData broken;
  testing::BuildCareSettingsFixture(broken);
  broken.codeLists.erase("Site");
  EXPECT_FALSE(mode.Init(broken));
  EXPECT_EQ(mode.GetInputEpisodeFields().size(), 9u);
  Spell refused;
  refused.episodes.push_back(Day());
  EXPECT_FALSE(mode.Process(refused));

  ReferenceData second;
  testing::BuildCareSettingsFixture(second);
  second.triggers["NCC1"]["CCAC"]["03"].front().entries.front().hrg = "XA02Z";
  ASSERT_TRUE(mode.Init(second));
  Spell spell;
  spell.episodes.push_back(Day());
  ASSERT_TRUE(mode.Process(spell));
  EXPECT_EQ(spell.episodes[0].itemOrEmpty("HRG"), "XA02Z");
}

}  // namespace
}  // namespace hrg
