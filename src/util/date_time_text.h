// The run's date and time as the board's notices show them.
#pragma once

#include <string>

#include "platform/clock.h"

namespace vossik {

// A value of 0 to 9 with a leading zero; larger values as they are.
std::string twoDigits(int value);

// "WEDNESDAY 01-08-1992": the weekday in capitals, MM-DD-YYYY.
std::string dateText(const LocalTime& time);
// "9:07 AM", "11:59 PM". From noon to 12:59 and from midnight to 0:59 the
// hour reads 0, as the board's notices have always shown it.
std::string timeText(const LocalTime& time);

// "MM-DD-YYYY" of the day `days` days after (before, when negative) the
// date of `time`, on the Gregorian calendar.
std::string dateAfterDays(const LocalTime& time, int days);

}  // namespace vossik
