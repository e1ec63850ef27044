/*
 * Checks upper-casing, cutting text at a NUL, the end marker, and the date and clock forms against
 * fixed expected values.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include "util/date_time_text.h"

namespace vossik {
namespace {

TEST(Text, UpperCaseChangesAsciiLettersOnly) {
  // The backtick (0x60) and { (0x7B) border a to z, so a range off by one would show here.
  EXPECT_EQ(upperCase("abc xyz {`} \x81\xA4 Z"), "ABC XYZ {`} \x81\xA4 Z");
  EXPECT_EQ(upperCase(""), "");
}

TEST(Text, TrimAtNulStopsAtFirstNul) {
  EXPECT_EQ(trimAtNul(std::string(31, 'a')), std::string(31, 'a'));
  // The explicit length keeps the NUL in the string; built from the literal alone it would end
  // there.
  EXPECT_EQ(trimAtNul(std::string("\0abc", 4)), "");
  EXPECT_EQ(trimAtNul(std::string("ab\0c", 4)), "ab");
}

TEST(Text, EndMarkerIsNotTheEmptyText) {
  EXPECT_TRUE(isEndMarker(kEndMarker));
  EXPECT_FALSE(isEndMarker(""));
  EXPECT_FALSE(isEndMarker(std::string(2, '\0')));
}

TEST(DateTimeText, DateAndTimeForms) {
  // The fourth number is the weekday, with 0 for Sunday. Noon and midnight both print hour 0, and
  // hours have no leading zero.
  struct Case {
    LocalTime time;
    const char* date;
    const char* clock;
  } cases[] = {
      {{1992, 1, 8, 3, 9, 7}, "WEDNESDAY 01-08-1992", "9:07 AM"},
      {{1995, 3, 10, 5, 12, 40}, "FRIDAY 03-10-1995", "0:40 PM"},
      {{2026, 12, 22, 2, 0, 30}, "TUESDAY 12-22-2026", "0:30 AM"},
      {{2026, 12, 27, 0, 23, 59}, "SUNDAY 12-27-2026", "11:59 PM"},
      {{2026, 12, 26, 6, 12, 5}, "SATURDAY 12-26-2026", "0:05 PM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dateText(c.time), c.date);
    EXPECT_EQ(timeText(c.time), c.clock);
  }
  // WEDNESDAY gives 9 + 1 + 10 characters and FRIDAY 6 + 1 + 10, so the text is not padded.
  EXPECT_EQ(dateText({1992, 1, 8, 3, 0, 0}).size(), 20u);
  EXPECT_EQ(dateText({1995, 3, 10, 5, 0, 0}).size(), 17u);
}

}  // namespace
}  // namespace vossik
