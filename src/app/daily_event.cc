#include "app/daily_event.h"

#include "board/roster_file.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "roster/add_new_members.h"
#include "util/colours.h"

namespace vossik {

DailyEventResult runDailyEvent(RunContext& run) {
  Console& console = run.console;
  DailyEventResult result;
  {
    RosterFile roster(run.files, OpenMode::Update);
    loadRoster(roster, *run.memberTable);
    roster.close();
  }
  // The countdown and its notices come before the new members are looked
  // for, so a member enrolled today is neither counted down nor warned.
  result.countdown = updateDaysLeft(run);
  result.notices =
      writeNoticeFiles(console, run.files, run.site.bbsDirectory, *run.noticeSlots, run.templates);
  logMemberWarnings(run, result.notices);
  console.textColor(kWhite);
  console.textBackground(kBlack);
  console.textBackground(kBlue);
  result.enrolled = addNewMembers(run);
  console.textBackground(kBlack);
  console.clrScr();
  console.writeLine();
  console.writeLine();
  return result;
}

}  // namespace vossik
