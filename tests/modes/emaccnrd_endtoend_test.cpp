/*
 * Drives emergency medicine, adult critical care and renal grouping through the plug-in's exported
 * functions, from prepared tables to the JSON response. SmallTables supplies the contents,
 * TableFixtureDir holds them, and LoadedPlugin prepares the library from that path before each
 * round of requests. The table directory has to last for the whole test, because the second round
 * prepares from it again.
 */
#include <gtest/gtest.h>

#include <string>

#include "loadedplugin.h"
#include "support/tablefixture.h"

namespace hrg {
namespace {

// Just enough tables for the emergency medicine, adult critical care and
// renal modes to initialise and group one case each.
testing::TableTexts SmallTables() {
  testing::TableTexts texts;
  // Treat lists only 01. The 99 filled in when an attendance has no treatment is therefore
  // invalid, which is what the first request below expects.
  texts.validationLists =
      "Age,25\nInvest,01\nTreat,01\nAEPatGroup,10\nACC_CCUF,01\nACCDays,1\n"
      "RenalMod,HD\nRenalSite,H\nRenalBBV,POS\n";
  texts.codeLists = "Approach,Y001,1\nSite,Z001,2\n";
  texts.rules = "Always,True,,1,1,0,\n";
  // Appended, not assigned, so whatever rows TableTexts starts with are kept.
  texts.triggers +=
      "EM,Combination,I 01+T 01,Always,VB03Z,,Always,\n"
      "EM,AEPatGroup,10,Always,VB11Z,,Always,\n"
      "ACC1,ACC_CCUF,01,Always,XC07Z,,Always,\n"
      "Renal,RenalMod,HD,Always,LD01A,,Always,\n";
  return texts;
}

using testing::LoadedPlugin;

// Each Init rebuilds its field lists: after a second preparation every output
// field is still written once.
TEST(CareSettingsEndToEndTest, GroupThroughTheExportsAfterEveryPreparation) {
  LoadedPlugin plugin;
  // Fatal, because Prepare and Group would otherwise call through null function pointers.
  ASSERT_TRUE(plugin.loaded()) << plugin.error();
  testing::TableFixtureDir tables(SmallTables());
  // The NRD row sends HBV as "pos" although the list holds POS, and the ACC row expects one day
  // when start and discharge share a date.
  struct Case {
    const char* name;
    const char* request;
    const char* response;
  } cases[] = {
      {"EM default treatment is validated",
       R"({"Group":"EM","ExtraSpellItems":["PINV","PTRE"],"Spell":{"Id":"s",)"
       R"("Episodes":[{"Id":"e","Age":"25","Invest":["01"]}]}})",
       R"({"Success":false,"Id":"s","Episodes":[{"Id":"e","Success":false,"Errors":[)"
       R"({"Field":"Treat","Message":"is invalid","Value":"99","Index":"0"}],"HRG":"UZ01Z"}]})"},
      {"EM override",
       R"({"Group":"EM","ExtraSpellItems":["PINV","PTRE"],"Spell":{"Id":"s",)"
       R"("Episodes":[{"Id":"e","Age":"25","AEPatGroup":"10","Invest":["01"],"Treat":["01"]}]}})",
       R"({"Success":true,"Id":"s","PINV":"01","PTRE":"01","Episodes":[)"
       R"({"Id":"e","Success":true,"HRG":"VB11Z"}]})"},
      {"ACC",
       R"({"Group":"ACC","Spell":{"Id":"s","Episodes":[{"Id":"e","ACC_CCUF":"01",)"
       R"("CC_Start_Date":"20220301","CC_Discharge_Date":"20220301","CCL2D":"1"}]}})",
       R"({"Success":true,"Id":"s","Episodes":[{"Id":"e","Success":true,"HRG":"XC07Z",)"
       R"("Calc_CC_Days":"1"}]})"},
      {"NRD",
       R"({"Group":"NRD","Spell":{"Id":"s","Episodes":[{"Id":"e","Age":"25",)"
       R"("RenalMod":"HD","RenalSite":"H","HBV":"pos"}]}})",
       R"({"Success":true,"Id":"s","Episodes":[{"Id":"e","Success":true,"HRG":"LD01A"}]})"},
  };
  for (int preparation = 1; preparation <= 2; ++preparation) {
    plugin.Prepare(tables.path());  // other modes may lack their tables here: no check
    for (const Case& row : cases) {
      SCOPED_TRACE(std::string(row.name) + ", preparation " + std::to_string(preparation));
      EXPECT_EQ(plugin.Group(row.request), row.response);
    }
  }
}

}  // namespace
}  // namespace hrg
