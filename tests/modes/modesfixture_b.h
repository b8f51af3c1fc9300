#pragma once

#include <initializer_list>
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

}  // namespace hrg::testing
