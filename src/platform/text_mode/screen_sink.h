// What the console's screen is shown on at each flush point.
#pragma once

#include <string>

#include "platform/text_mode/screen.h"

namespace vossik {

// The terminal renderer or the transcript writer (a recorder in tests).
// Every call is at a flush point.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // Sends what changed since the last flush, and any text written while
  // the screen was not anchored (Screen::takeUnanchoredText).
  virtual void flush(Screen& screen) = 0;
  // A key or line read is about to wait: what the screen shows must stand
  // before the answer, in a transcript too. A flush unless a sink needs more.
  virtual void beforeRead(Screen& screen) { flush(screen); }
  // The whole screen is about to be cleared; `screen` still holds what the
  // sysop saw.
  virtual void beforeWholeClear(Screen& screen) = 0;
  // Shows the run-time error line: in a terminal on the screen, at the
  // cursor, as a whole line; otherwise on standard error.
  virtual void showRunError(Screen& screen, const std::string& line) = 0;
  // The end of the run: the last flush; the terminal is left as it was found.
  virtual void finish(Screen& screen) = 0;
};

}  // namespace vossik
