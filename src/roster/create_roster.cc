#include "roster/create_roster.h"

#include <string>

#include "app/run_context.h"
#include "app/site_config.h"
#include "platform/console.h"
#include "ratio/host_user_file.h"
#include "roster/enrolment.h"
#include "roster/roster_file.h"
#include "util/change_log.h"

namespace vossik {

namespace {

constexpr int kMessageColumn = 30;
constexpr int kMessageRow = 11;
// userNumber is a signed 16-bit field: a user further out cannot be stored.
constexpr int64_t kHighestStorableUser = 32767;

void fillNewMember(MemberRecord& member, int64_t index, const HostUserRecord& user,
                   const MembershipLevel& group, const std::string& memberSince) {
  member = MemberRecord();
  member.setUserNumber(static_cast<int16_t>(index));
  member.setSecurityLevel(user.securityLevel());
  member.setDropToSecurity(static_cast<int16_t>(group.dropToSecurity));
  member.setName(user.name());
  member.setMemberSince(memberSince);
  member.setDaysLeft(static_cast<int16_t>(group.days));
  member.setPhoneNumber(user.phoneNumber());
  member.setCityState(user.cityState());
  member.setDeleteMark(0);
  member.setFilesDownloaded(user.filesDownloaded());
  member.setFilesUploaded(user.filesUploaded());
  member.setKbDownloaded(user.kbDownloaded());
  member.setKbUploaded(user.kbUploaded());
  member.setMessagesPosted(user.messagesPosted());
  member.setCalls(user.calls());
}

}  // namespace

void createRoster(RunContext& run) {
  Console& console = run.console;
  console.textColor(14);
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
  RosterFile roster(run.files, OpenMode::Create);
  int64_t next = 0;
  sweepHostUsers(users, [&](int64_t index, HostUserRecord& user) {
    const std::string name = user.name();
    // A user with no name, or one whose index does not fit userNumber, is
    // never enrolled; neither is anyone listed in exclude.txt.
    if (name.empty() || index > kHighestStorableUser || excluded.contains(name)) return;
    const int level = user.securityLevel();
    if (level < range.lowest || level > range.highest) return;
    std::optional<MembershipLevel> group = findMembershipLevel(levels, level);
    if (!group) return;
    fillNewMember(roster.current(), index, user, *group, run.runDateText);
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
