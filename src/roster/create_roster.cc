/*
 * Builds the roster afresh from the host user file through the shared enrolment pass, with
 * exclude.txt as the only exclusions, since old members have to qualify again. Both files are
 * closed before the number of members is logged.
 */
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

  const std::string bbsDirectory = readBbsDirectory(run.files);
  // Both ends of the range qualify: with 20 to 50, levels 20 and 50 pass and 51 does not.
  const MemberSecurityRange range = readMemberSecurityRange(run.files);
  MembershipLevels levels(run.files);

  ExclusionTable excluded;
  for (const std::string& line : readExcludeLines(run.files)) excluded.add(line);

  HostUserFile users(run.files, bbsDirectory, OpenMode::Read);
  // Opened last, so an exception from a step above leaves before the existing roster is replaced.
  RosterFile roster(run.files, OpenMode::Create);
  std::vector<EnrolledMember> enrolled =
      enrolQualifiedUsers(users, roster, EnrolmentRules{excluded, levels, range, run.runDateText}, run.log);
  users.close();
  roster.close();
  // Logged even when nobody qualified, with a count of 0.
  run.log.write(newRosterLine(static_cast<int64_t>(enrolled.size())));

  console.gotoXY(kMessageColumn, kMessageRow);
  console.write(std::string(35, ' '));
  console.gotoXY(kMessageColumn, kMessageRow);
  console.write("New Member Roster Complete!!");
  return enrolled;
}

}  // namespace vossik
