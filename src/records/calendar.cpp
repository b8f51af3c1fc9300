/*
 * Splits eight-character dates into numbers, checks them against the Gregorian calendar and turns
 * them into day numbers. Reading and checking are separate steps: ReadDateParts accepts
 * "20230231", and IsValidCalendarDate then rejects it.
 */
#include "records/calendar.h"

#include "records/text.h"

namespace hrg {
namespace {

std::optional<int32_t> ReadPart(std::string_view part) { return ParseLeadingInt32(part); }

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

}  // namespace

std::optional<CalendarDate> ReadDateParts(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  auto year = ReadPart(text.substr(0, 4));
  auto month = ReadPart(text.substr(4, 2));
  auto day = ReadPart(text.substr(6, 2));
  if (!year || !month || !day) return std::nullopt;
  return CalendarDate{*year, *month, *day};
}

bool IsValidCalendarDate(const CalendarDate& date) {
  if (date.year < 1583 || date.year > 4999) return false;
  if (date.month < 1 || date.month > 12) return false;
  if (date.day < 1 || date.day > 31) return false;
  const bool thirtyDayMonth =
      date.month == 4 || date.month == 6 || date.month == 9 || date.month == 11;
  if (date.day == 31 && (thirtyDayMonth || date.month == 2)) return false;
  if (date.month == 2 && date.day > 29) return false;
  if (date.month == 2 && date.day == 29 && !IsLeapYear(date.year)) return false;
  return true;
}

bool IsValidDateText(std::string_view text) {
  auto date = ReadDateParts(text);
  return date && IsValidCalendarDate(*date);
}

// Years are counted from March, so a leap day falls at the end of its year. For 29 February 2000,
// a = 1, y = 6799 and m = 11, giving 2483649; 1 March has a = 0, y = 6800, m = 0 and gives
// 2483650, one more.
int64_t DayNumber(const CalendarDate& date) {
  const int64_t a = (14 - date.month) / 12;
  const int64_t y = int64_t{date.year} + 4800 - a;
  const int64_t m = date.month + 12 * a - 3;
  return date.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400;
}

}  // namespace hrg
