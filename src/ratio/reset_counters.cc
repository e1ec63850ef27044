/*
 * Asks in a small box and, on Y, sets all users' activity counters to 0. A confirmed reset that
 * changed nobody returns 0, which differs from the empty result of N or Q.
 */
#include "ratio/reset_counters.h"

#include <string>

#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "util/colours.h"

namespace vossik {

std::optional<int64_t> resetAllCounters(RunContext& run) {
  Console& console = run.console;
  console.clrScr();
  console.window(15, 7, 65, 13);
  console.textBackground(kBlue);
  console.textColor(kWhite);
  console.clrScr();
  console.writeLine();
  console.writeLine("      Reset All Users Info to 0 ?");
  console.write("      <Y>es <N>o <Q>uit ? ");

  // Any other key is ignored, without an echo.
  for (;;) {
    uint8_t key = console.readPlainKey();
    if (key == 'Y' || key == 'y') {
      const int64_t changed = resetAllActivityCounters(run.files, run.site.bbsDirectory, &run.hostBackup,
                                                       &run.journal, &run.done.usersChanged);
      // Logged after the reset returns, so one that throws leaves no line from here.
      run.log.write(countersResetLine(changed));
      return changed;
    }
    if (key == 'N' || key == 'n' || key == 'Q' || key == 'q') return std::nullopt;
  }
}

}  // namespace vossik
