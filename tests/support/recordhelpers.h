#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/datarecord.h"

namespace hrg::testing {

using RecordItems = std::initializer_list<std::pair<std::string_view, std::string_view>>;
using RecordArrayItems = std::initializer_list<std::pair<std::string_view, StringList>>;

// A record's items sorted by name, for comparing and printing whole records.
using ItemMap = std::map<std::string, std::string, std::less<>>;
using ArrayItemMap = std::map<std::string, StringList, std::less<>>;
ItemMap SortedItems(const DataRecord& record);
ArrayItemMap SortedArrayItems(const DataRecord& record);

// Creates every item of the maps in `record`.
void SetItems(DataRecord& record, const ItemMap& items, const ArrayItemMap& arrayItems = {});

// An episode holding exactly the given items.
Episode BuildEpisode(RecordItems items, RecordArrayItems arrayItems = {});

// "field|value|index|messageId|section", one per error, in order: compared as
// a whole so that a failure prints every error the record holds.
std::vector<std::string> ErrorLines(const DataRecord& record);
std::string ErrorLine(std::string_view field, std::string_view value, std::string_view index,
                      int messageId, int section = 0);

// The same lines joined by "; ".
std::string DescribeErrors(const std::vector<ErrorEntry>& errors);

// The element list of an array item, "a,b,c"; "<absent>" when missing.
std::string JoinArray(const DataRecord& record, std::string_view name);

// The item's value, or "<absent>".
std::string ItemText(const DataRecord& record, std::string_view name);

}  // namespace hrg::testing
