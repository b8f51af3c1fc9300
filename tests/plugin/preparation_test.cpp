#include "plugin/preparation.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "plugin/fakemode.h"
#include "support/refdatabuilder.h"
#include "support/tablefixture.h"

namespace hrg {
namespace {

using testing::FakeMode;

// Seven modes in registration order, as the Processor holds them.
struct SevenModes {
  FakeMode renal{"NRD"}, nonAdmitted{"NAC"}, admitted{"APC"}, neonatal{"NCC"},
      adultCriticalCare{"ACC"}, emergency{"EM"}, paediatric{"PCC"};
  // The pointers lead into this struct, so it has to outlive a registry filled from them.
  std::array<IModeProcessor*, 7> inOrder() {
    return {&renal,     &nonAdmitted, &admitted, &neonatal, &adultCriticalCare,
            &emergency, &paediatric};
  }
};

TEST(PreparationTest, EveryModeIsInitialisedInNameOrderAndResultsAreAnded) {
  SevenModes modes;
  std::vector<std::string> initLog;
  // The cast is valid because the pointers in inOrder all come from FakeMode members.
  for (IModeProcessor* mode : modes.inOrder()) static_cast<FakeMode*>(mode)->initLog = &initLog;
  ModeRegistry registry;
  RegisterModes(registry, modes.inOrder());
  const ReferenceData data;

  EXPECT_TRUE(InitialiseModes(registry, data));
  // Registration began with NRD, NAC, APC, so this order can only come from the registry's sorting
  // by name.
  EXPECT_EQ(initLog, (std::vector<std::string>{"ACC", "APC", "EM", "NAC", "NCC", "NRD", "PCC"}));

  // APC is second in name order, so five modes are still to come when it fails.
  modes.admitted.initResult = false;
  initLog.clear();
  EXPECT_FALSE(InitialiseModes(registry, data));
  EXPECT_EQ(initLog.size(), 7u);  // the modes after the failing one still ran
}

TEST(PreparationTest, RepeatedRegistrationKeepsTheFirstEntries) {
  SevenModes modes;
  ModeRegistry registry;
  RegisterModes(registry, modes.inOrder());
  const ModeRegistry first = registry;
  RegisterModes(registry, modes.inOrder());
  // Has a name that is already registered but another address, so the comparison with the copy
  // would show a replaced pointer.
  FakeMode impostor("EM");
  const std::array<IModeProcessor*, 1> another = {&impostor};
  RegisterModes(registry, another);
  EXPECT_EQ(registry, first);
  EXPECT_EQ(registry.size(), 7u);
}

// A reload used to empty the tables before reading the files, so a failed
// one left the modes pointing into destroyed maps.
TEST(PreparationTest, FailedLoadLeavesTheCurrentTablesInPlace) {
  ReferenceData current;
  testing::RefDataBuilder(current).codes("Approach", {{"Y", 1}});
  current.tableKey = "another key";
  const CodeList* bound = current.findCodeList("Approach");
  ReferenceData spare;
  // A directory that does not exist is reported by false, not by an exception.
  EXPECT_FALSE(LoadFreshTables(current, spare, "/nonexistent/directory/"));
  EXPECT_EQ(current.findCodeList("Approach"), bound);
  // Reads through the old pointer, which shows that the list still has its entry and not just its
  // address.
  EXPECT_EQ(bound->size(), 1u);
  EXPECT_EQ(current.tableKey, "another key");
}

TEST(PreparationTest, SuccessfulLoadHandsThePreviousTablesToTheSpare) {
  testing::TableTexts texts;
  texts.codeLists = "Site,Z94,1\n";
  testing::TableFixtureDir dir(texts);
  ReferenceData current;
  testing::RefDataBuilder(current).codes("Approach", {{"Y", 1}});
  const CodeList* previous = current.findCodeList("Approach");
  ReferenceData spare;
  // A list that is already in the spare shows what a load does with the spare's earlier contents.
  testing::RefDataBuilder(spare).codes("Stale", {{"X", 1}});
  ASSERT_TRUE(LoadFreshTables(current, spare, dir.path()));
  EXPECT_EQ(current.findCodeList("Approach"), nullptr);
  EXPECT_NE(current.findCodeList("Site"), nullptr);
  // The address is unchanged, so the list was handed over and not copied. Since Stale is gone,
  // pointers into the old tables last through one load, but not through a second one that uses the
  // same spare.
  EXPECT_EQ(spare.findCodeList("Approach"), previous);  // still alive for the modes
  EXPECT_EQ(spare.findCodeList("Stale"), nullptr);
}

TEST(PreparationTest, LoadErrorPassesOnAndLeavesTheCurrentTablesInPlace) {
  testing::TableTexts texts;
  // The rule names a list that does not exist. Unlike a missing directory, this ends in an
  // exception.
  texts.rules = "R,True,,1,1,0,NoSuchList\n";
  testing::TableFixtureDir dir(texts);
  ReferenceData current;
  testing::RefDataBuilder(current).codes("Approach", {{"Y", 1}});
  const CodeList* bound = current.findCodeList("Approach");
  ReferenceData spare;
  EXPECT_THROW(LoadFreshTables(current, spare, dir.path()), LoadError);
  EXPECT_EQ(current.findCodeList("Approach"), bound);
}

// Memory running out while the modes were initialised escaped from the
// preparation and left them bound to tables that it then freed. The earlier
// tables come back and the modes are bound to them again; on a first
// preparation, or when restoring fails too, no mode stays registered.
TEST(PreparationTest, ExceptionWhileInitialisingPutsTheEarlierStateBack) {
  SevenModes modes;
  ModeRegistry registry;
  ReferenceData current;
  testing::RefDataBuilder(current).codes("Earlier", {{"Y", 1}});
  const CodeList* earlier = current.findCodeList("Earlier");
  ReferenceData unused;
  ASSERT_TRUE(SetUpModes(registry, modes.inOrder(), current, unused));

  const auto reload = [&](std::vector<int> throwingInits) {
    ReferenceData spare;
    testing::RefDataBuilder(spare).codes("Fresh", {{"Z", 1}});
    current.swap(spare);  // as LoadFreshTables leaves them
    modes.emergency.throwingInits = std::move(throwingInits);
    EXPECT_THROW(SetUpModes(registry, modes.inOrder(), current, spare), std::bad_alloc);
    EXPECT_EQ(current.findCodeList("Earlier"), earlier);
    EXPECT_EQ(current.findCodeList("Fresh"), nullptr);
  };
  reload({2});
  EXPECT_EQ(registry.size(), 7u);
  for (IModeProcessor* mode : modes.inOrder()) {
    EXPECT_EQ(static_cast<FakeMode*>(mode)->boundTo, &current) << mode->GetName();
  }
  reload({4, 5});
  EXPECT_TRUE(registry.empty()) << "restoring failed as well";

  SevenModes first;
  first.emergency.throwingInits = {1};
  ModeRegistry empty;
  ReferenceData fresh, none;
  EXPECT_THROW(SetUpModes(empty, first.inOrder(), fresh, none), std::bad_alloc);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace hrg
