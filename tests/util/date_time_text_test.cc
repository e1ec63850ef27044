/*
 * Checks the MM-DD-YYYY text dateAfterDays gives for zero, positive and negative day counts.
 */
#include "util/date_time_text.h"

#include <gtest/gtest.h>

namespace vossik {
namespace {

TEST(DateAfterDays, CountsAcrossMonthsYearsAndLeapDays) {
  const LocalTime december22{2026, 12, 22, 2, 9, 30};
  EXPECT_EQ(dateAfterDays(december22, 0), "12-22-2026");
  EXPECT_EQ(dateAfterDays(december22, 10), "01-01-2027");
  // December 22 less 22 days is day 0 of December, so the month must step back.
  EXPECT_EQ(dateAfterDays(december22, -22), "11-30-2026");
  EXPECT_EQ(dateAfterDays(december22, 365), "12-22-2027");
  EXPECT_EQ(dateAfterDays(LocalTime{2028, 2, 28}, 1), "02-29-2028");
  EXPECT_EQ(dateAfterDays(LocalTime{2100, 2, 28}, 1), "03-01-2100");  // no leap day in 2100
  EXPECT_EQ(dateAfterDays(LocalTime{2000, 2, 28}, 1), "02-29-2000");
  // The span crosses 2100; counting a leap day there would give 09-07.
  EXPECT_EQ(dateAfterDays(december22, 32767), "09-08-2116");
}

}  // namespace
}  // namespace vossik
