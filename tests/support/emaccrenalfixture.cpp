/*
 * Fills in-memory reference tables for three settings and uses them to test how a mode behaves
 * when one of its tables is gone. Code lists are built first, then the rules that refer to them,
 * then the triggers that refer to the rules, because a name that is missing aborts the test.
 * ExpectInitFailsWithout builds the tables anew for each row, lets the row's remover damage one
 * copy, and drives a mode through Init and Process. Errors and field lists are compared as joined
 * text, so a failing test prints them whole.
 */
#include "support/emaccrenalfixture.h"

#include <gtest/gtest.h>

#include "plugin/request.h"
#include "support/refdatabuilder.h"

namespace hrg::testing {

void BuildEmAccRenalFixture(ReferenceData& data) {
  RefDataBuilder builder(data);
  builder.qualifiers({{"Y001", 1}}, {{"Z001", 2}});

  // "Empty" has no entries, so the rule "Never" built on it finds nothing that an age could match.
  builder.codes("Empty", {})
      .codes("ChildAge", {{"5", 1}})
      .codes("AdultAge", {{"25", 1}, {"70", 1}})
      .codes("OneDay", {{"1", 1}})
      .codes("ProcX", {{"X991", 1}})
      .codes("Positive", {{"POS", 1}});
  // The numbers after the item name are from, to and threshold. ArsdOne looks at element 4 alone,
  // and HcvPositive and HbvPositive share one code list but read elements 1 and 2 of "RenalBBV".
  builder.trueRule("Always")
      .rule("Never", RuleType::DataItemInList, "Age", 1, 1, 0, "Empty")
      .rule("ChildAge", RuleType::DataItemInList, "Age", 1, 1, 0, "ChildAge")
      .rule("AdultAge", RuleType::DataItemInList, "Age", 1, 1, 0, "AdultAge")
      .rule("ArsdOne", RuleType::DataItemInList, "ACCDays", 4, 4, 0, "OneDay")
      .rule("ProcX", RuleType::DataItemInList, "Procedure", 1, 10, 0, "ProcX")
      .rule("HcvPositive", RuleType::DataItemInList, "RenalBBV", 1, 1, 0, "Positive")
      .rule("HbvPositive", RuleType::DataItemInList, "RenalBBV", 2, 2, 0, "Positive");

  builder.validation("Age", {"5", "25", "70"})
      .validation("Invest", {"01", "02", "03", "24", "INVESTIGATION-CODE-BEYOND-32"})
      .validation("Treat", {"01", "02", "99"})
      .validation("AEPatGroup", {"10", "20", "30"});
  // Row order matters, since neighbouring rows of one value with the same gate form one group. For
  // "I 01+T 01" the ChildAge row stands before the Always row, so age 5 gives VB01Z and age 25
  // gives VB03Z. The two "I 03+T 02" rows have different gates, Always and AdultAge, and so form
  // two groups.
  builder.trigger("EM", "Combination", "I 01+T 01", "ChildAge", "VB01Z", "Always")
      .trigger("EM", "Combination", "I 01+T 01", "Always", "VB03Z", "Always")
      .trigger("EM", "Combination", "I 02+T 02", "Always", "VB02Z", "Always")
      .trigger("EM", "Combination", "I 03+T 01", "Always", "VB02Z", "Always")
      .trigger("EM", "Combination", "I 01+T 99", "Always", "VB09Z", "Always")
      .trigger("EM", "Combination", "I 24+T 02", "Always", "VB07Z", "Always")
      .trigger("EM", "Combination", "I INVESTIGATION-CODE-BEYOND-32+T 01", "Always", "VB08Z",
               "Always")
      .trigger("EM", "Combination", "I 03+T 02", "Never", "VB04Z", "Always")
      .trigger("EM", "Combination", "I 03+T 02", "Always", "VB06Z", "AdultAge")
      .trigger("EM", "AEPatGroup", "10", "Always", "VB11Z", "Always")
      .trigger("EM", "AEPatGroup", "20", "Always", "UZ01Z", "Always")
      .trigger("EM", "AEPatGroup", "30", "Never", "VB12Z", "Always");

  builder.validation("ACC_CCUF", {"01", "02", "03", "04", "05"})
      .validation("ACCDays", {"0", "1", "2", "3", "4", "5", "30"});
  builder.trigger("ACC1", "ACC_CCUF", "01", "Always", "XC07Z", "Always")
      .trigger("ACC1", "ACC_CCUF", "02", "ArsdOne", "XC01Z", "Always")
      .trigger("ACC1", "ACC_CCUF", "02", "Always", "XC06Z", "Always")
      .trigger("ACC1", "ACC_CCUF", "03", "Always", "UZ01Z", "Always", "UZ13")
      .trigger("ACC1", "ACC_CCUF", "05", "ProcX", "XC02Z", "Always")
      .trigger("ACC1", "ACC_CCUF", "05", "Always", "XC06Z", "Always");

  builder.validation("RenalMod", {"HD", "PD", "XX", "ZZ"})
      .validation("RenalSite", {"H", "S"})
      .validation("RenalAccess", {"AVF", "CVC"})
      .validation("RenalBBV", {"POS", "NEG", "UNK"});
  // The HcvPositive row comes first, so "POS" in both elements gives LD03A, not LD04A. The Always
  // row has to stay last of the three "HD" rows.
  builder.trigger("Renal", "RenalMod", "HD", "HcvPositive", "LD03A", "Always")
      .trigger("Renal", "RenalMod", "HD", "HbvPositive", "LD04A", "Always")
      .trigger("Renal", "RenalMod", "HD", "Always", "LD01A", "Always")
      .trigger("Renal", "RenalMod", "PD", "Always", "UZ01Z", "Always", "UZ14")
      .trigger("Renal", "RenalMod", "XX", "Always", "UZ02Z", "Always", "UZ99");
}

}  // namespace hrg::testing

namespace hrg::testing {
namespace {

std::string Join(const FieldList& list) {
  std::string text;
  for (const std::string& name : list) text += (text.empty() ? "" : ",") + name;
  return text;
}

}  // namespace

std::string ProcessJson(IModeProcessor& mode, const char* request) {
  const ModeRegistry registry = {{mode.GetName(), &mode}};
  std::string buffer(64 * 1024, '\0');
  const int produced = ProcessRequest(registry, request, buffer.data(), buffer.size());
  // These are EXPECT checks, so a failed call is recorded and the function still returns the
  // buffer's text. The buffer starts as zeros, and an untouched one therefore gives an empty
  // string.
  EXPECT_GT(produced, 0);
  EXPECT_LT(static_cast<size_t>(produced), buffer.size());
  return std::string(buffer.c_str());
}

std::string DescribeFieldLists(const IModeProcessor& mode) {
  return Join(mode.GetInputSpellFields()) + " / " + Join(mode.GetInputEpisodeFields()) + " / " +
         Join(mode.GetOutputSpellFields()) + " / " + Join(mode.GetOutputEpisodeFields());
}

void ExpectInitFailsWithout(const std::function<std::unique_ptr<IModeProcessor>()>& makeMode,
                            const std::vector<MissingRequirement>& rows,
                            std::string_view notInitialised) {
  // Reads as field, value, index, message id and section: here no index, message 1 and section 0.
  const std::string expectedError = "PLUGIN|" + std::string(notInitialised) + "||1|0";
  {
    SCOPED_TRACE("never initialised");
    Spell spell;
    EXPECT_FALSE(makeMode()->Process(spell));
    EXPECT_EQ(DescribeErrors(spell.errors), expectedError);
  }
  for (const MissingRequirement& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<IModeProcessor> mode = makeMode();
    std::string listsAfterFirstInit;
    {
      // These tables live only in this inner block, so a mode that still pointed into them would
      // be reading freed memory in the Process call further down.
      auto complete = std::make_unique<ReferenceData>();
      BuildEmAccRenalFixture(*complete);
      // A failed ASSERT leaves the whole function, so the remaining rows are not run either.
      ASSERT_TRUE(mode->Init(*complete));
      listsAfterFirstInit = DescribeFieldLists(*mode);
    }  // the tables of the first Init are gone from here on
    ReferenceData broken;
    BuildEmAccRenalFixture(broken);
    row.remove(broken);
    EXPECT_FALSE(mode->Init(broken));
    EXPECT_EQ(DescribeFieldLists(*mode), listsAfterFirstInit);

    Spell spell;
    spell.episodes.push_back(BuildEpisode({{"Age", "25"}}));
    EXPECT_FALSE(mode->Process(spell));
    EXPECT_FALSE(spell.success);
    EXPECT_EQ(DescribeErrors(spell.errors), expectedError);

    // A mode whose only Init failed refuses the same way.
    std::unique_ptr<IModeProcessor> neverBound = makeMode();
    EXPECT_FALSE(neverBound->Init(broken));
    Spell again;
    EXPECT_FALSE(neverBound->Process(again));
    EXPECT_EQ(DescribeErrors(again.errors), expectedError);
  }
}

std::function<void(ReferenceData&)> WithoutSetting(std::string setting) {
  // The name is captured by value because the returned function outlives the parameter.
  return [setting](ReferenceData& data) { data.triggers.erase(setting); };
}

std::function<void(ReferenceData&)> WithoutKind(std::string setting, std::string kind) {
  return [setting, kind](ReferenceData& data) { data.triggers[setting].erase(kind); };
}

std::function<void(ReferenceData&)> WithoutCodeList(std::string name) {
  return [name](ReferenceData& data) { data.codeLists.erase(name); };
}

}  // namespace hrg::testing
