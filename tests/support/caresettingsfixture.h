#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/datarecord.h"
#include "refdata/referencedata.h"
#include "support/recordhelpers.h"
#include "support/tablefixture.h"

namespace hrg::testing {

// Reference data with which the paediatric, neonatal and outpatient modes
// all initialise. The codes and HRGs are made up for the tests; each table
// names what it is for.
void BuildCareSettingsFixture(ReferenceData& data);

// The tables of `data` as the plain texts of the six table files, so that
// the plug-in can load them.
TableTexts WriteTableTexts(const ReferenceData& data);

// A mode initialised on the care settings fixture, and the spell it grouped
// last.
template <typename Mode>
class CareSettingsModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildCareSettingsFixture(data);
    ASSERT_TRUE(mode.Init(data));
  }

  // Groups `episodes` as one spell, which spell() then returns.
  void Group(std::vector<Episode> episodes) {
    current.emplace();
    current->episodes = std::move(episodes);
    ASSERT_TRUE(mode.Process(*current));
  }
  Spell& spell() { return *current; }
  Episode& day(size_t index) { return current->episodes.at(index); }

  ReferenceData data;
  Mode mode;
  std::optional<Spell> current;
};

}  // namespace hrg::testing
