#include "roster/create_roster.h"

#include <string>

#include "board/change_log.h"
#include "board/exclusion_list.h"
#include "board/host_user_file.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "board/site_config.h"
#include "platform/console.h"
#include "platform/file_copy.h"
#include "roster/enrolment.h"
#include "util/colours.h"
#include "util/file_presence.h"

namespace vossik {

namespace {

constexpr int kMessageColumn = 30;
constexpr int kMessageRow = 11;

}  // namespace

void createRoster(RunContext& run) {
  Console& console = run.console;
  console.textColor(kYellow);
  console.gotoXY(kMessageColumn, kMessageRow);
  console.write("Creating Membership List");
  // A large board takes a while: let the sysop see the message meanwhile.
  console.flush();

  const std::string bbsDirectory = readBbsDirectory(run.files);
  const MemberSecurityRange range = readMemberSecurityRange(run.files);
  MembershipLevels levels(run.files);

  ExclusionTable excluded;
  for (const std::string& line : readExcludeLines(run.files)) excluded.add(line);

  HostUserFile users(run.files, bbsDirectory, OpenMode::Read);
  // The roster replaced is kept, byte for byte, as members.bak, so that a
  // "/1" typed for "/2" costs no member his paid days. The new roster takes
  // members.dat's place only once it is complete.
  if (!fileMissing(run.files, kRosterName)) {
    copyWholeFile(run.files, kRosterName, kRosterBackupName,
                  std::string("copy ") + kRosterName + " to " + kRosterBackupName);
    run.log.write(std::string("old roster kept in ") + kRosterBackupName);
  }
  RosterFile roster(run.files, OpenMode::Replace);
  int64_t next = 0;
  sweepHostUsers(users, [&](int64_t index, HostUserRecord& user) {
    const std::string name = user.name();
    // A user with no name, or one whose index does not fit userNumber, is
    // never enrolled; neither is anyone listed in exclude.txt.
    if (name.empty() || index > kHighestMemberUserIndex || excluded.contains(name)) return;
    const int level = user.securityLevel();
    if (level < range.lowest || level > range.highest) return;
    std::optional<MembershipLevel> group = findMembershipLevel(levels, level);
    if (!group) return;
    roster.current() = newMemberRecord(index, user, *group, run.runDateText);
    roster.write(next++);
    run.log.write("enrolled " + userPhrase(index, name) + " as member " + std::to_string(next) + " (level " +
                  std::to_string(level) + ", " + std::to_string(group->days) + " days)");
  });
  users.close();
  roster.close();
  run.log.write("new roster of " + std::to_string(next) + " members");

  console.gotoXY(kMessageColumn, kMessageRow);
  console.write(std::string(35, ' '));
  console.gotoXY(kMessageColumn, kMessageRow);
  console.write("New Member Roster Complete!!");
}

}  // namespace vossik
