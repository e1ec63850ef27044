// The daily countdown of the members' days: warnings, expiry, and the
// removal of expired members from the roster.
#pragma once

#include <cstdint>
#include <vector>

#include "board/notice_files.h"
#include "board/roster_file.h"
#include "board/working_tables.h"

namespace vossik {

class ChangeLog;
struct RunContext;

// What the countdown did.
struct CountdownResult {
  int64_t expired = 0;        // members whose membership ran out
  int64_t levelsDropped = 0;  // of them, those whose host level was set
  int64_t countedDown = 0;    // roster records whose days left went down
  std::vector<RemovedMember> removed;
};

// Walks `members` (members.dat as loaded at the start of the event, whose
// records it keeps as it writes them, so that nothing is read again; it ends
// with the roster as the day leaves it):
// records in `slots` a first or second warning for members whose days left
// equal a warning value and, for members at 0 days, an expiry that drops
// their host level and marks their roster record; then counts every
// positive days-left count in members.dat down by one, and packs the marked
// members out (members.bak keeps the roster as it was). Logs each expiry and
// removal as it is made. Throws RunError on a failed file operation; what
// was written before stays written. A pack that finds the roster emptied
// meanwhile ends the run with "Member List Empty".
//
// Every change is said to the run's undo record, in one step, before the
// first is made. With `notices`, the notice files of the warnings are
// written first, flushed, into it: a notice that cannot be written ends the
// day before anything else changes (those written before it are taken
// back). Then the host levels reach the disk before any mark, and the marks
// and the countdown before the pack.
CountdownResult updateDaysLeft(RunContext& run, MemberTable& members, NoticeSlotTable& slots,
                               NoticeFilesWritten* notices = nullptr);

// Logs the warning of every member notice written, naming its two files;
// `members` tells whose slot it was.
void logMemberWarnings(ChangeLog& log, const MemberTable& members, const std::vector<WrittenNotice>& written);

}  // namespace vossik
