#include "roster/create_roster.h"

#include <string>

#include "board/change_log.h"
#include "board/exclusion_list.h"
#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "board/site_config.h"
#include "platform/console.h"
#include "platform/file_copy.h"
#include "roster/enrolment.h"
#include "util/colours.h"

namespace vossik {

namespace {

constexpr int kMessageColumn = 30;
constexpr int kMessageRow = 11;

}  // namespace

std::vector<EnrolledMember> createRoster(RunContext& run) {
  Console& console = run.console;
  console.textColor(kYellow);
  console.gotoXY(kMessageColumn, kMessageRow);
  console.write("Creating Membership List");
  // A large board takes a while: let the sysop see the message meanwhile.
  console.flush();

  const MemberSecurityRange range = readMemberSecurityRange(run.files);
  MembershipLevels levels(run.files);

  ExclusionTable excluded;
  for (const std::string& line : readExcludeLines(run.files)) excluded.add(line);

  HostUserFile users(run.files, run.site.bbsDirectory, OpenMode::Read);
  // The roster replaced, and the members.bak it replaces, go to the undo
  // record before either changes.
  const bool rosterThere = !run.files.fileMissing(kRosterName);
  if (rosterThere) run.journal.keepFile(kRosterBackupName);
  run.journal.rosterReplaced();
  run.journal.commit();
  // The roster replaced is kept, byte for byte, as members.bak, so that a
  // "/1" typed for "/2" costs no member his paid days. The new roster takes
  // members.dat's place only once it is complete.
  if (rosterThere) {
    copyWholeFile(run.files, kRosterName, kRosterBackupName,
                  std::string("copy ") + kRosterName + " to " + kRosterBackupName);
    run.log.write(oldRosterKeptLine());
  }
  RosterFile roster(run.files, OpenMode::Replace);
  Enrolment found = findQualifiedUsers(users, 0, EnrolmentRules{excluded, levels, range, run.runDateText});
  // The new roster is put in place whole or not at all: a host record that
  // cannot be read drops it, and members.dat stays as it was.
  found.failure.rethrow();
  roster.append(found.records);
  users.close();
  roster.close();
  // Logged once the roster holds them: a run that fails before logs none.
  run.done.enrolled = static_cast<int64_t>(found.members.size());
  {
    LogStep step(run.log);
    logEnrolments(run.log, found.members);
    run.log.write(newRosterLine(static_cast<int64_t>(found.members.size())));
  }

  console.gotoXY(kMessageColumn, kMessageRow);
  console.write(std::string(35, ' '));
  console.gotoXY(kMessageColumn, kMessageRow);
  console.write("New Member Roster Complete!!");
  return std::move(found.members);
}

}  // namespace vossik
