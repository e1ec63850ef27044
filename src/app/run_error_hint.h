// The line that follows a run-time error's line when there is more to say:
// most often that the text file it came from has Linux line ends.
#pragma once

#include <string>

namespace vossik {

class Files;
class RunError;

// The hint of `error` when its operation gave one (a text file read with a
// line feed alone, a printer's cause). Else, for a place that holds a line
// feed (a path made from members.cfg line 1 that ran on into the lines
// after it), the line feed hint of members.cfg. Empty when there is
// nothing to add; never ends the run.
std::string runErrorHint(Files& files, const RunError& error);

}  // namespace vossik
