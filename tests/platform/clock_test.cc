/*
 * Compares the system clock with the C library's local time and checks that a pause gives way to a
 * pending break.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <time.h>

#include <csignal>

#include "platform/run_error.h"

namespace vossik {
namespace {

// struct tm counts years from 1900 and months from 0, so 124 and 0 stand for January 2024.
LocalTime expectedNow() {
  time_t seconds = time(nullptr);
  struct tm local {};
  localtime_r(&seconds, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                   local.tm_wday,        local.tm_hour,    local.tm_min};
}

bool same(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.weekday == b.weekday &&
         a.hour == b.hour && a.minute == b.minute;
}

TEST(SystemClock, GivesTheLocalDateAndTime) {
  auto clock = makeSystemClock();
  // Retried when a minute turns over between the readings.
  for (int attempt = 0; attempt < 3; ++attempt) {
    LocalTime before = expectedNow();
    LocalTime now = clock->now();
    // Equal readings on both sides pin down the one between them, so the comparison cannot fail on
    // a minute change.
    if (same(before, expectedNow())) {
      EXPECT_TRUE(same(now, before)) << now.year << "-" << now.month << "-" << now.day << " " << now.hour
                                     << ":" << now.minute << " weekday " << now.weekday;
      return;
    }
  }
  FAIL() << "the minute kept turning over";
}

TEST(SystemClock, PauseEndsAtOnceWhenABreakIsPending) {
  auto clock = makeSystemClock();
  requestBreak(SIGINT);
  EXPECT_THROW(clock->pause(60000), BreakRequested);
  // The pending break outlives the clock and would reach later tests.
  clearBreak();
}

}  // namespace
}  // namespace vossik
