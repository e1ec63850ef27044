// The ratio report (--report ratios): what "/5" would do today to each
// user it would examine, decided by the same rules, and changing nothing.
#pragma once

#include <string>

#include "app/command_line.h"

namespace vossik {

class Files;

// The report's lines for the board on `files`: one row per user "/5" would
// examine, in user order, with his level, the counters and ratios the mode
// tests, and what the check would do (raise to N, lower to N, nothing; a
// member whose level changes, marked *, leaves the roster); then the
// roster removals in the words of vossik.log, and the summary line "/5"
// would end its log with. Where "/5" would take Ratios.dat first (VERIFY,
// no snapshot), the snapshot is made in memory and `notice` says so;
// without ratios.cfg the report is empty and `notice` says what "/5" would
// do. Reads the files as "/5" reads them, in its order, and throws its
// RunError when one is damaged.
std::string ratioReport(Files& files, const BoardView& view, bool utf8, std::string& notice);

}  // namespace vossik
