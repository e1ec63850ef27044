// The roster report (--report): every member as a table, or as
// comma-separated values, with the day his membership runs out.
#pragma once

#include <string>

#include "app/command_line.h"
#include "platform/clock.h"

namespace vossik {

class Files;

// The report's lines for the roster on `files` as of `today`. A member's
// membership runs out on the day `daysLeft` days from today: each daily
// event, one a day from tomorrow on, takes a day off, and the first event
// that finds 0 days ends it. A member with fewer than 0 days never runs
// out. Sorted as `view` says (by days left: the first to run out first,
// those who never do last; ties by member number), only members with 0 to
// `view.expiring` days when that is set. The table ends with the count of
// members and of those who run out within the days of `view.expiring`, or
// 7. Reads members.cfg (lines 4 and 5 as text, then lines 1, 4 and 5) and
// members.dat as the daily event reads them, and throws its RunError when a
// file is damaged. Without members.dat `missing` says so and the report is
// empty.
std::string rosterReport(Files& files, const LocalTime& today, const BoardView& view, bool utf8,
                         std::string& missing);

}  // namespace vossik
