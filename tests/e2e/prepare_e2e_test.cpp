#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/pluginhost.h"
#include "refdata/loaders.h"
#include "refdata/referencedata.h"
#include "refdata/tablefilewriter.h"
#include "support/environment.h"
#include "support/tablefixture.h"

namespace hrg::testing {
namespace {

constexpr const char* kUnknownModeMessage = "Unknown grouping method";
constexpr const char* kMissingListMessage = "InputRules - Rule list missing from list database";
// The packed sample data of the build, with which every mode initialises.
const std::string kSampleData = std::string(HRG_BINARY_DIR) + "/data/sample/";

// Tables that every file of reads, and tables whose rule names a code list
// that does not exist.
TableTexts ReadableTexts() {
  TableTexts texts;
  texts.codeLists = "Approach,Y,1\nSite,Z94,1\n";
  texts.rules = "Always,True,,1,1,0,\n";
  return texts;
}

TableTexts DanglingTexts() {
  TableTexts texts = ReadableTexts();
  // The last field is the one change from the readable tables: it names a list that codeLists does
  // not define, so the load error can be put down to it.
  texts.rules = "Always,True,,1,1,0,NoSuchList\n";
  return texts;
}

// Adds two ways to see from outside which modes are registered, and two table directories that
// differ only in the rule's list name. The plug-in starts each test unprepared, so a test that
// needs modes has to call Prepare itself.
class PreparedPluginTest : public PluginHostTest {
 protected:
  // The mode names in the order the schema lists them.
  std::vector<std::string> SchemaModes() {
    const std::string schema = Schema().text;
    std::vector<std::string> names;
    const std::string marker = R"({"Name":")";
    for (size_t at = schema.find(marker); at != std::string::npos; at = schema.find(marker, at)) {
      // Moving past the marker puts at on the first character of the name and also lets the next
      // search go forward instead of finding the same marker again.
      at += marker.size();
      // From this closing quote on, the 15 characters compared below are the quote, the comma and
      // the quoted word Description. Field names also follow the marker, and this test keeps them
      // out of the list.
      const size_t end = schema.find('"', at);
      // Mode objects are followed by "Description"; field objects by "Type".
      if (schema.compare(end, 15, R"(","Description")") == 0) {
        names.push_back(schema.substr(at, end - at));
      }
    }
    return names;
  }

  // True means that the answer lacks the unknown-mode text, not that grouping succeeded: with
  // these small tables a registered mode may still report other errors.
  bool Dispatched(const char* mode) {
    const std::string request =
        std::string(R"({"Group":")") + mode + R"(","Spell":{"Episodes":[{"Id":"e1"}]}})";
    return Process(request.c_str()).text.find(kUnknownModeMessage) == std::string::npos;
  }

  // Compared element by element with the schema, so the order matters as much as the names.
  const std::vector<std::string> allModes_ = {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"};
  TableFixtureDir readable_{ReadableTexts()};
  TableFixtureDir dangling_{DanglingTexts()};
};

// These tables hold too little for the modes' Init, so preparation reports
// failure; every mode is still registered and reachable.
TEST_F(PreparedPluginTest, PreparationRegistersTheSevenModes) {
  // The empty list before Prepare shows that the modes found afterwards come from this call.
  ASSERT_EQ(SchemaModes(), std::vector<std::string>());
  EXPECT_EQ(host_.Prepare(readable_.path().c_str()), 0);
  EXPECT_EQ(SchemaModes(), allModes_);
  for (const std::string& mode : allModes_) EXPECT_TRUE(Dispatched(mode.c_str())) << mode;
  // A name outside the seven still gets the unknown-mode answer, so the checks above do not pass
  // merely because the message has vanished.
  EXPECT_FALSE(Dispatched("RENAL"));
}

// The message names, in name order, what each mode lacks first.
TEST_F(PreparedPluginTest, TryPrepareNamesWhatEachFailingModeLacks) {
  char message[1024];
  EXPECT_EQ(host_.TryPrepare(readable_.path().c_str(), message, sizeof(message)), 0);
  EXPECT_STREQ(message,
               "ACC: trigger kind ACC1/ACC_CCUF missing from TriggerAndRulesToHrg.csv.enc; "
               "APC: trigger kind Uassess/OPCS missing from TriggerAndRulesToHrg.csv.enc; "
               "EM: trigger kind EM/Combination missing from TriggerAndRulesToHrg.csv.enc; "
               "NAC: trigger kind Uassess/OPCS missing from TriggerAndRulesToHrg.csv.enc; "
               "NCC: code list NCCHier missing from Lists.csv.enc; "
               "NRD: trigger kind Renal/RenalMod missing from TriggerAndRulesToHrg.csv.enc; "
               "PCC: code list PCCHier missing from Lists.csv.enc");
  EXPECT_EQ(host_.TryPrepare(kSampleData.c_str(), message, sizeof(message)), 1);
  EXPECT_STREQ(message, "");
}

TEST_F(PreparedPluginTest, RepeatedPreparationKeepsSevenModes) {
  char message[128];
  const int first = host_.Prepare(readable_.path().c_str());
  EXPECT_EQ(host_.TryPrepare(readable_.path().c_str(), message, sizeof(message)), first);
  EXPECT_EQ(host_.Prepare(readable_.path().c_str()), first);
  EXPECT_EQ(SchemaModes(), allModes_);
}

TEST_F(PreparedPluginTest, FailedReloadKeepsTheEarlierPreparation) {
  const int first = host_.Prepare(readable_.path().c_str());
  // Three different failures follow the good load: a missing file, a rule with a dangling list,
  // and a null path. After them the seven modes must still be listed and reachable, and a new good
  // load must give the first result again.
  TableFixtureDir incomplete(ReadableTexts());
  incomplete.remove(kCodeTextsFile);
  char message[128];
  EXPECT_EQ(host_.Prepare(incomplete.path().c_str()), 0);
  // TryPrepare is used for these tables because Prepare would let the load error out as an
  // exception and end the test here.
  EXPECT_EQ(host_.TryPrepare(dangling_.path().c_str(), message, sizeof(message)), 0);
  EXPECT_STREQ(message, kMissingListMessage);
  EXPECT_EQ(host_.Prepare(nullptr), 0);
  EXPECT_EQ(SchemaModes(), allModes_);
  for (const std::string& mode : allModes_) EXPECT_TRUE(Dispatched(mode.c_str())) << mode;
  EXPECT_EQ(host_.Prepare(readable_.path().c_str()), first);
}

TEST_F(PreparedPluginTest, TryPrepareReportsTheLoadErrorWithoutThrowing) {
  char message[128];
  std::memset(message, '#', sizeof(message));
  EXPECT_EQ(host_.TryPrepare(dangling_.path().c_str(), message, sizeof(message)), 0);
  EXPECT_STREQ(message, kMissingListMessage);
  // Eleven bytes hold ten characters and the terminator, so the message is cut to "InputRules".
  char shortMessage[11];
  EXPECT_EQ(host_.TryPrepare(dangling_.path().c_str(), shortMessage, sizeof(shortMessage)), 0);
  EXPECT_EQ(std::string(shortMessage), std::string(kMissingListMessage, 10));
  // Unlike tables that load but do not suffice for Init, a failed first load leaves no mode
  // registered.
  EXPECT_EQ(SchemaModes(), std::vector<std::string>()) << "nothing registered";
  EXPECT_FALSE(Dispatched("EM"));
}

TEST_F(PreparedPluginTest, PrepareLetsTheLoadErrorReachACppHost) {
  try {
    host_.Prepare(dangling_.path().c_str());
    // Reached only if Prepare returns normally, which would mean that the load error had been
    // swallowed.
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), kMissingListMessage);
  }
  EXPECT_EQ(SchemaModes(), std::vector<std::string>());
}

}  // namespace
}  // namespace hrg::testing

namespace hrg::testing {
namespace {

class TableKeySettingTest : public PluginHostTest {
 protected:
  void TearDown() override {
    UnsetEnvironment(kTableKeyVariable);
    PluginHostTest::TearDown();
  }
};

TEST_F(TableKeySettingTest, SampleDataPreparesEveryModeWithTheDefaultKey) {
  UnsetEnvironment(kTableKeyVariable);
  EXPECT_EQ(host_.Prepare(kSampleData.c_str()), 1);
}

TEST_F(TableKeySettingTest, HostSetsTheKeyThroughTheEnvironment) {
  const std::string key = "another key";
  const std::string packed = copyDirectory_.string() + "/packed/";
  ASSERT_EQ(PackDirectory(std::string(HRG_SOURCE_DIR) + "/data/sample", packed, key), "");
  SetEnvironment(kTableKeyVariable, key);
  EXPECT_EQ(host_.Prepare(packed.c_str()), 1);
  // Files enciphered with the default key read as garbage under another key:
  // the modes then find nothing they need.
  EXPECT_EQ(host_.Prepare(kSampleData.c_str()), 0);
}

}  // namespace
}  // namespace hrg::testing

namespace hrg::testing {
namespace {

// The admitted-care entry of the schema, written out from the field lists,
// kinds and attributes the mode and the field catalogue define.
constexpr const char* kApcSchemaEntry =
    R"j({"Name":"APC","Description":"Admitted Patient Care (APC)","MaxEpisodes":87,)j"
    R"j("HideSpellOutput":false,)j"
    R"j("InputSpellFields":[{"Name":"Id","Type":"string","required":"true","persistOnCopy":"true"}],)j"
    R"j("InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"},)j"
    R"j({"Name":"PROCODET","Type":"string","required":"true","default":"XXX","persistOnCopy":"true"},)j"
    R"j({"Name":"Age","Type":"string","required":"true","persistOnCopy":"true","default":"25"},)j"
    R"j({"Name":"SEX","Type":"string","required":"true","persistOnCopy":"true","default":"1"},)j"
    R"j({"Name":"CLASSPAT","Type":"string","required":"true","default":"1","persistOnCopy":"true"},)j"
    R"j({"Name":"ADMISORC","Type":"string","required":"true","default":"19","persistOnCopy":"true"},)j"
    R"j({"Name":"ADMIMETH","Type":"string","required":"true","default":"11","persistOnCopy":"true"},)j"
    R"j({"Name":"DISDEST","Type":"string","required":"true","default":"19","persistOnCopy":"true"},)j"
    R"j({"Name":"DISMETH","Type":"string","required":"true","default":"1","persistOnCopy":"true"},)j"
    R"j({"Name":"EpiDur","Type":"string","required":"true","default":"0","persistOnCopy":"true"},)j"
    R"j({"Name":"MAINSPEF","Type":"string","required":"true","default":"300","persistOnCopy":"true"},)j"
    R"j({"Name":"NEOCARE","Type":"string","default":"8","persistOnCopy":"true"},)j"
    R"j({"Name":"TRETSPEF","Type":"string","required":"true","default":"300","persistOnCopy":"true"},)j"
    R"j({"Name":"Diagnosis","Type":"stringarray","required":"true","requiredLimit":"1",)j"
    R"j("uppercase":"true","persistOnCopy":"true","persistOnCopyLimit":"1"},)j"
    R"j({"Name":"Procedure","Type":"stringarray","uppercase":"true"},)j"
    R"j({"Name":"CRITICALCAREDAYS","Type":"string","default":"0"},)j"
    R"j({"Name":"REHABILITATIONDAYS","Type":"string","default":"0"},)j"
    R"j({"Name":"SPCDAYS","Type":"string","default":"0"}],)j"
    R"j("OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},)j"
    R"j({"Name":"HRG","Type":"string"},{"Name":"GroupingMethodFlag","Type":"string"},)j"
    R"j({"Name":"DGVP","Type":"string"},{"Name":"PDiag","Type":"string"},)j"
    R"j({"Name":"SDiag","Type":"string"},{"Name":"EpiCount","Type":"string"},)j"
    R"j({"Name":"EpiDur","Type":"string"},{"Name":"CRITICALCAREDAYS","Type":"string"},)j"
    R"j({"Name":"PBC","Type":"string"},{"Name":"UnbundledHRG","Type":"stringarray"},)j"
    R"j({"Name":"SpellSSC","Type":"stringarray"},{"Name":"BP","Type":"stringarray"}],)j"
    R"j("OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},)j"
    R"j({"Name":"HRG","Type":"string"},{"Name":"GroupingMethodFlag","Type":"string"},)j"
    R"j({"Name":"DGVP","Type":"string"},{"Name":"PBC","Type":"string"},)j"
    R"j({"Name":"EpiDur","Type":"string"},{"Name":"SpellReportFlag","Type":"string"},)j"
    R"j({"Name":"UnbundledHRG","Type":"stringarray"},{"Name":"SSC","Type":"stringarray"}]})j";

TEST_F(PluginHostTest, SchemaOfThePreparedModesStartsWithTheExactAdmittedCareEntry) {
  const std::string sample = std::string(HRG_BINARY_DIR) + "/data/sample/";
  ASSERT_EQ(host_.Prepare(sample.c_str()), 1);
  // The prefix runs on into the name of the second mode. This also checks that the APC entry
  // closes where expected and that NAC comes next, without fixing the rest of the schema.
  const std::string prefix =
      std::string(R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},)"
                  R"("SpellEpisode":{"Modes":[)") +
      kApcSchemaEntry + R"(,{"Name":"NAC",)";
  const std::string schema = Schema().text;
  EXPECT_EQ(schema.substr(0, prefix.size()), prefix);
}

}  // namespace
}  // namespace hrg::testing
