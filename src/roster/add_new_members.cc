#include "roster/add_new_members.h"

#include <optional>
#include <string>

#include "app/run_context.h"
#include "app/site_config.h"
#include "platform/console.h"
#include "ratio/host_user_file.h"
#include "roster/enrolment.h"
#include "roster/roster_file.h"

namespace vossik {

namespace {

constexpr int kMessageColumn = 15;
constexpr int kCheckRow = 13;
constexpr int kResultRow = 14;
constexpr int kBlinkingYellow = 142;
constexpr int kWhite = 15;
constexpr int kResultPauseMs = 500;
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

void addNewMembers(RunContext& run) {
  Console& console = run.console;
  console.gotoXY(kMessageColumn, kCheckRow);
  console.textColor(kBlinkingYellow);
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
    if (excluded.contains(name) || name.empty() || index > kHighestStorableUser) return;
    std::optional<MembershipLevel> group = findMembershipLevel(levels, user.securityLevel());
    if (!group) return;
    const int64_t memberIndex = roster.count();
    fillNewMember(roster.current(), index, user, *group, run.runDateText);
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
