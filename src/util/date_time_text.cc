/*
 * Formats a LocalTime as notice text, padding month, day and minute to two digits but leaving year
 * and hour unpadded.
 */
#include "util/date_time_text.h"

namespace vossik {

namespace {

const char* const kDayNames[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                 "THURSDAY", "FRIDAY", "SATURDAY"};

}  // namespace

std::string twoDigits(int value) {
  std::string digits = std::to_string(value);
  return digits.size() == 1 ? "0" + digits : digits;
}

std::string dateText(const LocalTime& time) {
  // Weekday 0 is Sunday; the remainder keeps 7 and above inside the table.
  return std::string(kDayNames[time.weekday % 7]) + " " + twoDigits(time.month) + "-" + twoDigits(time.day) +
         "-" + std::to_string(time.year);
}

std::string timeText(const LocalTime& time) {
  bool morning = time.hour < 12;
  // Hour 13 becomes 1, and 12 becomes 0.
  int hour = morning ? time.hour : time.hour - 12;
  return std::to_string(hour) + ":" + twoDigits(time.minute) + (morning ? " AM" : " PM");
}

}  // namespace vossik
