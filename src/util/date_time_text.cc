/*
 * Formats a local time as notice text and does date arithmetic by turning a date into a day count,
 * adding the days and turning the sum back.
 */
#include "util/date_time_text.h"

#include <cstdint>

namespace vossik {

namespace {

const char* const kDayNames[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                 "THURSDAY", "FRIDAY", "SATURDAY"};

// Days since 1970-01-01 of a Gregorian date, and back: the civil-calendar
// algorithms of H. Hinnant, exact for every date an int holds.
int64_t daysFromCivil(int64_t year, int month, int day) {
  // Years run from March here, so a leap day is the last day of its year and shifts no other
  // month.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are lowered first: year -1 gives era -1 and
  // yearOfEra 399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // March is month 0: 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31, the length of March.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string twoDigits(int value) {
  std::string digits = std::to_string(value);
  return digits.size() == 1 ? "0" + digits : digits;
}

std::string dateText(const LocalTime& time) {
  return std::string(kDayNames[time.weekday % 7]) + " " + twoDigits(time.month) + "-" + twoDigits(time.day) +
         "-" + std::to_string(time.year);
}

std::string timeText(const LocalTime& time) {
  bool morning = time.hour < 12;
  // 13:05 reads 1:05 PM and 12:30 reads 0:30 PM.
  int hour = morning ? time.hour : time.hour - 12;
  return std::to_string(hour) + ":" + twoDigits(time.minute) + (morning ? " AM" : " PM");
}

std::string dateAfterDays(const LocalTime& time, int days) {
  int64_t year = 0;
  int month = 0, day = 0;
  // Month and year ends carry by themselves: 12-22-2026 plus 12 days gives 01-03-2027.
  civilFromDays(daysFromCivil(time.year, time.month, time.day) + days, year, month, day);
  return twoDigits(month) + "-" + twoDigits(day) + "-" + std::to_string(year);
}

}  // namespace vossik
