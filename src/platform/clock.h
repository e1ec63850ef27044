// The system clock in local time, and pauses in real time.
#pragma once

#include <memory>

namespace vossik {

// A local date and time; weekday 0 is Sunday.
struct LocalTime {
  int year = 1992;
  int month = 1;
  int day = 1;
  int weekday = 3;
  int hour = 0;
  int minute = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
  // Waits `milliseconds`; a break signal ends the wait with BreakRequested.
  virtual void pause(int milliseconds) = 0;
};

// The system clock; pauses sleep on the monotonic clock.
std::unique_ptr<Clock> makeSystemClock();

}  // namespace vossik
