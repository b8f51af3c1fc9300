#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/imodeprocessor.h"
#include "records/datarecord.h"
#include "refdata/referencedata.h"
#include "support/recordhelpers.h"

namespace hrg::testing {

// Reference data with which the emergency medicine, adult critical care and
// renal modes initialise. Rules: "Always" holds, "Never" fails, "ChildAge"
// holds for "Age" 5, "AdultAge" for "Age" 25 or 70.
//
// EM combinations: "I 01+T 01" VB03Z (VB01Z for a child), "I 02+T 02" VB02Z,
// "I 03+T 01" VB02Z, "I 01+T 99" VB09Z, "I 24+T 02" VB07Z, "I 03+T 02" whose
// first group's gate holds with no holding entry (VB04Z) and whose second
// group gives VB06Z for an adult. Patient groups: "10" VB11Z, "20" UZ01Z,
// "30" no holding entry.
//
// ACC1 unit functions: "01" XC07Z; "02" XC01Z when the fourth "ACCDays"
// element ("ARSD") is "1", else XC06Z; "03" UZ01Z with error UZ13; "05" XC02Z
// when "Procedure" holds "X991" outside the dominant code, else XC06Z; "04"
// is valid but has no trigger.
//
// Renal modalities: "HD" LD03A when "RenalBBV" element 1 (HCV) is "POS",
// LD04A when element 2 (HBV) is, else LD01A; "PD" UZ01Z with error UZ14; "XX"
// UZ02Z with another error; "ZZ" is valid but has no trigger.
void BuildEmAccRenalFixture(ReferenceData& data);

// One requirement of a mode's Init taken out of the fixture.
struct MissingRequirement {
  const char* name;
  std::function<void(ReferenceData&)> remove;
};

// For each row, on a fresh fixture without that requirement: a mode that was
// initialised on the complete fixture fails its second Init, keeps the field
// lists of the first, and refuses a spell with the error `notInitialised` on
// the spell instead of grouping with the earlier tables (destroyed by then).
// `makeMode` builds a fresh mode object.
void ExpectInitFailsWithout(const std::function<std::unique_ptr<IModeProcessor>()>& makeMode,
                            const std::vector<MissingRequirement>& rows,
                            std::string_view notInitialised);

// Removers for the rows above.
std::function<void(ReferenceData&)> WithoutSetting(std::string setting);
std::function<void(ReferenceData&)> WithoutKind(std::string setting, std::string kind);
std::function<void(ReferenceData&)> WithoutCodeList(std::string name);

// The JSON response to `request` with `mode` registered alone under its name.
std::string ProcessJson(IModeProcessor& mode, const char* request);

// The four field lists as "in-spell / in-episode / out-spell / out-episode".
std::string DescribeFieldLists(const IModeProcessor& mode);

}  // namespace hrg::testing
