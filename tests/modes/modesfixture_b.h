#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/datarecord.h"
#include "refdata/referencedata.h"

namespace hrg::testing {

// Reference data with which the paediatric, neonatal and outpatient modes
// all initialise. The codes and HRGs are made up for the tests; each table
// names what it is for.
void BuildCareSettingsFixture(ReferenceData& data);

using ItemList = std::initializer_list<std::pair<std::string_view, std::string_view>>;
using ArrayItemList = std::initializer_list<std::pair<std::string_view, StringList>>;

// An episode holding exactly the given items.
Episode MakeEpisode(ItemList items, ArrayItemList arrayItems = {});

// "field|value|index|messageId|section", one per error, in order: compared as
// a whole so that a failure prints every error the record holds.
std::vector<std::string> DescribeErrors(const DataRecord& record);
std::string DescribeError(std::string_view field, std::string_view value, std::string_view index,
                          int messageId, int section = 0);

}  // namespace hrg::testing
