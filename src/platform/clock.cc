#include "platform/clock.h"

#include <time.h>

#include <cerrno>

#include "platform/run_error.h"

namespace vossik {

namespace {

class SystemClock : public Clock {
 public:
  LocalTime now() override {
    time_t seconds = time(nullptr);
    struct tm local {};
    LocalTime result;
    if (localtime_r(&seconds, &local) == nullptr) return result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.weekday = local.tm_wday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    return result;
  }

  void pause(int milliseconds) override {
    checkBreak();
    if (milliseconds <= 0) return;
    struct timespec left {};
    left.tv_sec = milliseconds / 1000;
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000;
    // A relative sleep, resumed with what is left: an absolute deadline would
    // mix a clock that faketime shifts with the kernel's own.
    for (;;) {
      struct timespec request = left;
      int result = clock_nanosleep(CLOCK_MONOTONIC, 0, &request, &left);
      if (result != EINTR) return;
      checkBreak();  // a break ends the pause; any other signal resumes it
    }
  }
};

}  // namespace

std::unique_ptr<Clock> makeSystemClock() {
  return std::make_unique<SystemClock>();
}

}  // namespace vossik
