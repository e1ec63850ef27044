#include "ratio/reset_counters.h"

#include <string>

#include "board/host_user_file.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "util/colours.h"

namespace vossik {

void resetAllCounters(RunContext& run) {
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
      int64_t changed = rewriteAllHostUsers(run.files, 0, 0, 'R', &run.hostBackup);
      run.log.write("activity counters of " + std::to_string(changed) + " users reset to 0");
      return;
    }
    if (key == 'N' || key == 'n' || key == 'Q' || key == 'q') return;
  }
}

}  // namespace vossik
