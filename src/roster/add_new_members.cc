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
#include "util/colours.h"

namespace vossik {

namespace {

constexpr int kMessageColumn = 15;
constexpr int kCheckRow = 13;
constexpr int kResultRow = 14;
constexpr int kResultPauseMs = 500;

}  // namespace

void addNewMembers(RunContext& run) {
  Console& console = run.console;
  console.gotoXY(kMessageColumn, kCheckRow);
  console.textColor(kBlink + kYellow);
  console.write("Checking for New Members!");
  // A large board takes a while: let the sysop see the message meanwhile.
  console.flush();

  const std::string bbsDirectory = readBbsDirectory(run.files);
  HostUserFile users(run.files, bbsDirectory, OpenMode::Read);
  RosterFile roster(run.files, OpenMode::Update);

  // Current members first, then exclude.txt. Users enrolled below are not
  // added: two new users of one name are both enrolled.
  ExclusionTable excluded;
  for (int64_t index = 0; !roster.atEnd(); ++index) excluded.add(roster.read(index).name());
  for (const std::string& line : readExcludeLines(run.files)) excluded.add(line);

  MembershipLevels levels(run.files);
  bool anyAdded = false;
  sweepHostUsers(users, [&](int64_t index, HostUserRecord& user) {
    const std::string name = user.name();
    // A user with no name, or one whose index does not fit userNumber, is
    // never enrolled.
    if (excluded.contains(name) || name.empty() || index > kHighestMemberUserIndex) return;
    std::optional<MembershipLevel> group = findMembershipLevel(levels, user.securityLevel());
    if (!group) return;
    const int64_t memberIndex = roster.count();
    roster.current() = newMemberRecord(index, user, *group, run.runDateText);
    roster.write(memberIndex);
    anyAdded = true;
    run.log.write("enrolled " + userPhrase(index, name) + " as member " + std::to_string(memberIndex + 1) +
                  " (level " + std::to_string(user.securityLevel()) + ", " + std::to_string(group->days) +
                  (group->days == 1 ? " day)" : " days)"));
  });
  users.close();
  roster.close();

  console.textColor(kWhite);
  console.gotoXY(kMessageColumn, kCheckRow);
  console.write("New Members Check Complete         ");
  console.gotoXY(kMessageColumn, kResultRow);
  console.write(anyAdded ? "New Members Have Been Added!  " : "No New Members To Add Today!      ");
  console.delay(kResultPauseMs);
}

}  // namespace vossik
