#pragma once

#include <string>
#include <string_view>

#include "tally.h"

namespace hrg::cli {

// The plug-in takes items as strings: an item given as a JSON number
// ("Age":71) is no item to it, and reads as blank. These find such items in
// a request and, when asked, turn them into strings.

// Whether `request` may hold a JSON number as a value: a colon, an opening
// bracket or a comma, then blanks, then a digit or a minus sign; the top
// level's "MaxErrors", which may be a number, aside. False means it holds
// none; true may also come of such bytes inside a string. Cheap next to
// grouping.
bool MayHoldJsonNumbers(std::string_view request);
// The same search, byte by byte (the reference in tests).
bool MayHoldJsonNumbersSimply(std::string_view request);

// Adds to `byItem`, once per number, the name of each item of the spell and
// of its episodes whose value (or an element of it) is a JSON number. With
// `coerced`, also writes the request to it with those numbers as strings of
// their text. False, adding and writing nothing, when the request is not
// valid JSON.
bool FindJsonNumbers(std::string_view request, Tally& byItem, std::string* coerced);

}  // namespace hrg::cli
