#include <gtest/gtest.h>

#include <string>

#include "loadedplugin.h"
#include "refdata/referencedata.h"
#include "support/caresettingsfixture.h"
#include "support/tablefixture.h"

namespace hrg {
namespace {

using testing::LoadedPlugin;

// Writes the in-memory fixture out as table text, so the plug-in has to read the tables itself
// instead of receiving built structures.
testing::TableTexts CareSettingsTables() {
  ReferenceData data;
  testing::BuildCareSettingsFixture(data);
  return testing::WriteTableTexts(data);
}

struct Exchange {
  const char* name;
  const char* request;
  const char* response;
};

// Responses are compared in full, so field order matters as well as values. In the PCC case 30
// February fails only the second episode but turns the spell's Success to false; in the NCC case
// the failed second episode leaves it true. For NAC, REHABILITATIONDAYS 4 and SPCDAYS 2 return as
// the multipliers in VC40Z*4 and SD01A*2, and the invalid X999 yields UZ01Z and an empty ALT_HRG.
const Exchange kExchanges[] = {
    {"PCC two days, the second invalid",
     R"({"Group":"PCC","Spell":{"Id":"s","Episodes":[)"
     R"({"Id":"d1","CCDate":"20220401","DISDATE":"20220402","DISMETH":"4","PCC_CCUF":"04",)"
     R"("CCAC":["13"],"Diagnosis":["j189"]},)"
     R"({"Id":"d2","CCDate":"20220230","DISDATE":"20220402","DISMETH":"4","PCC_CCUF":"04"}]}})",
     R"({"Success":false,"Id":"s","Episodes":[{"Id":"d1","Success":true,"HRG":"XB13A"},)"
     R"({"Id":"d2","Success":false,"Errors":[{"Field":"CCDate","Message":"is invalid",)"
     R"("Value":"20220230","Index":""}],"HRG":"UZ01Z"}]})"},
    {"NCC weight reported against PerWt",
     R"({"Group":"NCC","Spell":{"Id":"s","Episodes":[)"
     R"({"Id":"d1","CCDate":"20220401","DISDATE":"20220410","DISMETH":"1","NCC_CCUF":"01",)"
     R"("Age_days":"1","GestLen":"30","PerWt":"1.5","CCAC":[]},)"
     R"({"Id":"d2","CCDate":"20220402","DISDATE":"20220410","DISMETH":"1","NCC_CCUF":"01",)"
     R"("Age_days":"2","GestLen":"30","PerWt":"1,5","CCAC":["03"]}]}})",
     R"({"Success":true,"Id":"s","Episodes":[{"Id":"d1","Success":true,"HRG":"XA01Z"},)"
     R"({"Id":"d2","Success":false,"Errors":[{"Field":"PerWt","Message":"is invalid",)"
     R"("Value":"1,5","Index":""}],"HRG":"UZ01Z"}]})"},
    {"NAC unbundled and procedure-driven",
     R"({"Group":"NAC","Spell":{"Id":"s","Episodes":[{"Id":"a","Age":"25","SEX":"1",)"
     R"("MAINSPEF":"300","TRETSPEF":"315","SPCDAYS":"2","FIRSTATT":"1",)"
     R"("REHABILITATIONDAYS":"4","Procedure":["u501","H221"]}]}})",
     R"({"Success":true,"Id":"s","Episodes":[{"Id":"a","Success":true,"HRG":"FZ22A",)"
     R"("GroupingMethodFlag":"P","DGVP":"H221","UnbundledHRG":["VC40Z*4","SD01A*2"]}]})"},
    {"NAC unbundled UZ01Z",
     R"({"Group":"NAC","Spell":{"Id":"s","Episodes":[{"Id":"a","Age":"25","SEX":"1",)"
     R"("MAINSPEF":"300","TRETSPEF":"300","FIRSTATT":"4","ALT_HRG":"AB12C",)"
     R"("Procedure":["X999","X623"]}]}})",
     R"({"Success":false,"Id":"s","Episodes":[{"Id":"a","Success":false,"Errors":[)"
     R"({"Field":"Procedure","Message":"UZ05 - Invalid procedure for Casemix grouping purposes",)"
     R"("Value":"X999","Index":"0"}],"HRG":"UZ01Z","GroupingMethodFlag":"U","DGVP":"X623",)"
     R"("ALT_HRG":"","UnbundledHRG":["UZ01Z"]}]})"},
};

// Field lists are rebuilt at every Init, so a second preparation still
// writes every output field once.
TEST(CareSettingsEndToEndTest, GroupsThroughTheExportsAfterEveryPreparation) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.loaded()) << plugin.error();
  testing::TableFixtureDir tables(CareSettingsTables());
  // Other modes may lack tables here; these three must group regardless.
  for (int preparation = 1; preparation <= 2; ++preparation) {
    plugin.Prepare(tables.path());
    for (const Exchange& exchange : kExchanges) {
      SCOPED_TRACE(std::string(exchange.name) + ", preparation " + std::to_string(preparation));
      EXPECT_EQ(plugin.Group(exchange.request), exchange.response);
    }
  }
}

TEST(CareSettingsEndToEndTest, ModeWhoseTablesAreMissingAnswersNotInitialised) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.loaded()) << plugin.error();
  ReferenceData data;
  testing::BuildCareSettingsFixture(data);
  data.triggers.erase("PCC2");
  data.triggers.erase("USPC2");
  testing::TableFixtureDir tables(testing::WriteTableTexts(data));
  EXPECT_EQ(plugin.Prepare(tables.path()), 0);
  const std::string answer =
      plugin.Group(R"({"Group":"NAC","Spell":{"Id":"s","Episodes":[{"Id":"a"}]}})");
  EXPECT_NE(answer.find(R"({"Field":"PLUGIN","Message":"NAC Processor has not been initalised")"),
            std::string::npos)
      << answer;
  EXPECT_EQ(answer.find("HRG"), std::string::npos) << answer;
  EXPECT_NE(plugin.Group(R"({"Group":"PCC","Spell":{"Episodes":[{"Id":"d"}]}})")
                .find("PCC Processor has not been initialised"),
            std::string::npos);
}

}  // namespace
}  // namespace hrg
