#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hrg {

struct CalendarDate {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
};

// Reads the parts of an eight-character date "YYYYMMDD": characters 1-4, 5-6
// and 7-8, each read as a decimal number (leading blanks and a sign accepted,
// reading stops at the first non-digit). Null when the text is not exactly
// eight characters long or a part does not begin with a number.
std::optional<CalendarDate> ReadDateParts(std::string_view text);

// Year 1583 to 4999, month 1 to 12, a day that exists in that month (29
// February only in leap years of the Gregorian calendar).
bool IsValidCalendarDate(const CalendarDate& date);

// An eight-character date whose parts form a valid calendar date.
bool IsValidDateText(std::string_view text);

// Day number of the usual Julian Day Number form; differences of two day
// numbers are day counts in the Gregorian calendar.
int64_t DayNumber(const CalendarDate& date);

}  // namespace hrg
