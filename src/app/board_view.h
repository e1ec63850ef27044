// The reports and the check: they read the board as the runs read it and
// change nothing (no lock, no log line, no screen), so they work with the
// board up and while another run holds the lock. They print plain text on
// standard output.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "platform/directory_owner.h"

namespace vossik {

class Clock;
class Files;

// Where a report or the check writes, and whether its text goes out as
// UTF-8 (else as ASCII, outside a UTF-8 locale).
struct ViewOutput {
  std::function<void(std::string_view)> out;  // standard output
  std::function<void(std::string_view)> err;  // standard error
  bool utf8 = true;
};

// Shows `view` of the board on `files`, at the date `clock` gives. Returns
// the exit code: 0, or for the check 1 with warnings and 2 with errors. A
// damaged file a run would read ends it as that run would end: the
// run-time error's line (and a hint, when there is one) on standard error,
// and its number.
int showBoardView(const BoardView& view, bool quiet, Files& files, Clock& clock, const ViewOutput& output);

// showBoardView on the current directory, the system clock, standard
// output and error, and the locale's character set, as `user` (whom main
// made the process work as). A switch that failed ends it with its
// run-time error before any file is opened.
int runBoardView(const BoardView& view, bool quiet, const RunUser& user);

}  // namespace vossik
