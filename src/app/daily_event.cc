#include "app/daily_event.h"

#include "board/notice_files.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "board/working_tables.h"
#include "platform/console.h"
#include "roster/add_new_members.h"
#include "screens/notice_screen.h"
#include "util/colours.h"

namespace vossik {

DailyEventResult runDailyEvent(RunContext& run) {
  Console& console = run.console;
  DailyEventResult result;
  // The event's two tables: the roster as it stood at the start, and the
  // notices the countdown records for the notice step.
  MemberTable members;
  NoticeSlotTable slots;
  {
    RosterFile roster(run.files, OpenMode::Update);
    loadRoster(roster, members);
    roster.close();
  }
  // The countdown and its notices come before the new members are looked
  // for, so a member enrolled today is neither counted down nor warned.
  //
  // The notice files go to the disk, flushed, first of all: a notice that
  // cannot be written ends the day before any level, mark or day changes,
  // and a power cut before the countdown leaves at worst a warning that the
  // next day's event writes a second time, never a day counted down without
  // its warning. They are shown, and logged, after the pack, as the day has
  // it.
  NoticeFilesWritten notices;
  result.countdown = updateDaysLeft(run, members, slots, &notices);
  result.notices = showNoticeFilesWritten(console, std::move(notices));
  logMemberWarnings(run.log, members, result.notices);
  console.textColor(kWhite);
  console.textBackground(kBlack);
  console.textBackground(kBlue);
  result.enrolled = addNewMembers(run, &members.records);
  console.textBackground(kBlack);
  console.clrScr();
  console.writeLine();
  console.writeLine();
  return result;
}

}  // namespace vossik
