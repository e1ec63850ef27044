/*
 * Enrols host users who qualify and are not yet on the roster. Names of current members and the
 * lines of exclude.txt go into one exclusion table, the host users are searched against it, and
 * those found are appended to the roster. The undo record is committed between the search and the
 * append.
 */
#include "roster/add_new_members.h"

#include <optional>
#include <string>

#include "board/exclusion_list.h"
#include "board/host_user_file.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "board/site_config.h"
#include "platform/console.h"
#include "roster/enrolment.h"
#include "screens/progress_box.h"
#include "util/colours.h"

namespace vossik {

namespace {

constexpr int kResultPauseMs = 500;

}  // namespace

std::vector<EnrolledMember> addNewMembers(RunContext& run, const std::vector<MemberRecord>* members) {
  Console& console = run.console;
  console.gotoXY(kProgressColumn, kNewMembersRow);
  console.textColor(kBlink + kYellow);
  console.write("Checking for New Members!");
  // A large board takes a while: let the sysop see the message meanwhile.
  console.flush();

  HostUserFile users(run.files, run.site.bbsDirectory, OpenMode::Read);
  RosterFile roster(run.files, OpenMode::Update);

  // Current members first, then exclude.txt.
  ExclusionTable excluded;
  // Only the number of records is compared, not the names, so the caller must pass records that
  // match the file. Otherwise the roster is read.
  if (members != nullptr && static_cast<int64_t>(members->size()) == roster.count()) {
    for (const MemberRecord& member : *members) excluded.add(member.name());
  } else {
    // The end is tested before the first read, so an empty roster reads nothing.
    for (int64_t index = 0; !roster.atEnd(); ++index) excluded.add(roster.read(index).name());
  }
  for (const std::string& line : readExcludeLines(run.files)) excluded.add(line);

  MembershipLevels levels(run.files);
  // No security range is given here, whereas createRoster passes the one it reads.
  Enrolment found = findQualifiedUsers(users, roster.count(),
                                       EnrolmentRules{excluded, levels, std::nullopt, run.runDateText});
  if (!found.records.empty()) {
    // This must come before the append, which changes the roster. With nobody found, nothing is
    // recorded.
    run.journal.keepRoster();
    run.journal.commit();
  }
  std::vector<EnrolledMember> enrolled = appendEnrolment(roster, std::move(found), run.log);
  run.done.enrolled = static_cast<int64_t>(enrolled.size());
  run.done.daily.enrolled = run.done.enrolled;
  users.close();
  roster.close();

  console.textColor(kWhite);
  console.gotoXY(kProgressColumn, kNewMembersRow);
  console.write("New Members Check Complete         ");
  console.gotoXY(kProgressColumn, kNewMembersResultRow);
  console.write(enrolled.empty() ? "No New Members To Add Today!      " : "New Members Have Been Added!  ");
  console.delay(kResultPauseMs);
  return enrolled;
}

}  // namespace vossik
