// Each mode's declaration of what its Init needs, against Init itself and
// against what `hrg check` says: data holding exactly the declared entries
// initialises every mode, and each declared entry taken away in turn makes
// Init fail (or, for one it does without, succeed) and check name it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modes/criticalcare/acc.h"
#include "modes/apc/apcprocessor.h"
#include "modes/em.h"
#include "modes/nac/nac.h"
#include "modes/criticalcare/ncc.h"
#include "modes/criticalcare/pcc.h"
#include "modes/renal.h"
#include "refdata/referencedata.h"
#include "refdatacheck.h"

namespace hrg::cli {
namespace {

using MakeMode = std::function<std::unique_ptr<ModeProcessorBase>()>;

template <typename Mode>
MakeMode Maker() {
  return [] { return std::make_unique<Mode>(); };
}

bool SameEntry(const Requirement& a, const Requirement& b) {
  return a.table == b.table && a.name == b.name && a.kind == b.kind && a.value == b.value;
}

// Whether `entry` is `removed`, or a value within the trigger kind `removed`.
bool Within(const Requirement& entry, const Requirement& removed) {
  if (SameEntry(entry, removed)) return true;
  return removed.table == Requirement::Table::TriggerKind &&
         entry.table == Requirement::Table::TriggerValue && entry.name == removed.name &&
         entry.kind == removed.kind;
}

// Reference data holding every entry the requirements name (each empty), but
// `removed` and what lies within it.
void AddDeclared(ReferenceData& data, std::span<const Requirement> requirements,
                 const Requirement* removed) {
  for (const Requirement& entry : requirements) {
    if (removed != nullptr && Within(entry, *removed)) continue;
    const std::string name(entry.name);
    switch (entry.table) {
      case Requirement::Table::CodeList:
        data.codeLists[name];
        break;
      case Requirement::Table::ValidationList:
        data.validationLists[name];
        break;
      case Requirement::Table::TriggerKind:
        data.triggers[name][std::string(entry.kind)];
        break;
      case Requirement::Table::TriggerValue:
        data.triggers[name][std::string(entry.kind)][std::string(entry.value)];
        break;
    }
  }
}

// The declared entries, each once (several validation rules may share a list).
std::vector<const Requirement*> Entries(std::span<const Requirement> requirements) {
  std::vector<const Requirement*> entries;
  for (const Requirement& requirement : requirements) {
    bool seen = false;
    for (const Requirement* entry : entries) seen = seen || SameEntry(*entry, requirement);
    if (!seen) entries.push_back(&requirement);
  }
  return entries;
}

bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

const struct {
  const char* name;
  MakeMode make;
} kModes[] = {
    {"ACC", Maker<ACCProcessor>()}, {"APC", Maker<APCProcessor>()},
    {"EM", Maker<EMProcessor>()},   {"NAC", Maker<NACProcessor>()},
    {"NCC", Maker<NCCProcessor>()}, {"NRD", Maker<RenalProcessor>()},
    {"PCC", Maker<PCCProcessor>()},
};

TEST(ModeRequirementsTest, EveryModeInitialisesOnExactlyWhatItDeclares) {
  for (const auto& mode : kModes) {
    SCOPED_TRACE(mode.name);
    const std::unique_ptr<ModeProcessorBase> processor = mode.make();
    ASSERT_EQ(processor->GetName(), std::string(mode.name));
    ReferenceData data;
    AddDeclared(data, processor->requirements(), nullptr);
    EXPECT_TRUE(processor->Init(data)) << processor->initFailure();
    EXPECT_EQ(processor->initFailure(), "");
    EXPECT_EQ(DescribeModeCheck(*processor, true, data, false), std::vector<std::string>{"ok"});
  }
}

TEST(ModeRequirementsTest, EachDeclaredEntryTakenAwayIsNamedByInitAndCheck) {
  for (const auto& mode : kModes) {
    const std::span<const Requirement> requirements = mode.make()->requirements();
    for (const Requirement* removed : Entries(requirements)) {
      const std::string missing = DescribeMissing(*removed);
      SCOPED_TRACE(std::string(mode.name) + ": " + missing);
      ReferenceData data;
      AddDeclared(data, requirements, removed);
      const std::unique_ptr<ModeProcessorBase> processor = mode.make();
      const bool initialised = processor->Init(data);
      const std::vector<std::string> lines =
          DescribeModeCheck(*processor, initialised, data, false);
      if (removed->need == Requirement::Need::Fatal) {
        EXPECT_FALSE(initialised);
        EXPECT_EQ(processor->initFailure(), std::string(mode.name) + ": " + missing);
        EXPECT_EQ(lines.front(), "FAILED: " + missing);
        EXPECT_TRUE(processor->GetInputEpisodeFields().empty());
      } else {
        EXPECT_TRUE(initialised) << processor->initFailure();
        EXPECT_TRUE(HasLineStartingWith(lines, "warning: " + missing + ": ")) << lines.back();
      }
    }
  }
}

// A category needed only when its setting exists: present with another kind,
// the setting makes the missing kind fatal.
TEST(ModeRequirementsTest, KindNeededWhereItsSettingExistsFailsInitThere) {
  const Requirement& specialty = UnbundledHrgDeriver::kSpecialtyNeed;
  APCProcessor apc;
  ReferenceData data;
  AddDeclared(data, apc.requirements(), &specialty);
  data.triggers[std::string(specialty.name)]["OTHER"];
  EXPECT_FALSE(apc.Init(data));
  EXPECT_EQ(apc.initFailure(), "APC: " + DescribeMissing(specialty));
  EXPECT_EQ(DescribeModeCheck(apc, false, data, false).front(),
            "FAILED: trigger kind UNPCC/TRETSPEF missing from TriggerAndRulesToHrg.csv.enc");
}

// Several rules of one validation list share one warning; further missing
// entries follow the first that stops Init.
TEST(ModeRequirementsTest, CheckGroupsTheRulesOfAListAndListsEveryStoppingEntry) {
  ACCProcessor acc;
  ReferenceData empty;
  EXPECT_FALSE(acc.Init(empty));
  EXPECT_EQ(DescribeModeCheck(acc, false, empty, false),
            (std::vector<std::string>{
                "FAILED: code list Approach missing from Lists.csv.enc",
                "also missing: code list Site missing from Lists.csv.enc",
                "also missing: trigger kind ACC1/ACC_CCUF missing from "
                "TriggerAndRulesToHrg.csv.enc",
                "warning: validation list ACC_CCUF missing from ValidationLists.csv.enc: the "
                "validation rule of \"ACC_CCUF\" is left out",
                "warning: validation list ACCDays missing from ValidationLists.csv.enc: the "
                "validation rules of \"BCSD\", \"ACSD\", \"BRSD\", \"ARSD\", \"RSD\", \"NSD\", "
                "\"DSD\", \"LSD\", \"CCL2D\", \"CCL3D\" are left out",
            }));
  EXPECT_EQ(DescribeModeCheck(acc, false, empty, true),
            std::vector<std::string>{"FAILED: code list Approach missing from Lists.csv.enc"});
}

}  // namespace
}  // namespace hrg::cli
