#include "roster/verify_members.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "platform/run_error.h"
#include "util/text.h"

namespace vossik {

namespace {

// Every host user's name, as stored (letter case kept), cut to the 30
// characters a member name holds, with the lowest index it stands at: the
// user a scan of the file from its start would meet first.
using UserNameList = std::unordered_map<std::string, int64_t>;

UserNameList readUserNames(Files& files, const std::string& bbsDirectory) {
  UserNameList names;
  HostUserFile users(files, bbsDirectory, OpenMode::Read);
  sweepHostUsers(users, [&](int64_t index, HostUserRecord& record) {
    names.try_emplace(capLength(record.name(), MemberRecord::kNameLength), index);
  });
  users.close();
  return names;
}

void showRemoval(Console& console, const std::string& name) {
  console.textBackground(0);
  console.textColor(12);
  console.gotoXY(33, 18);
  console.write("Deleting member: ");
  console.gotoXY(33, 19);
  console.write(std::string(27, ' '));
  console.textColor(139);
  console.gotoXY(33, 19);
  console.writeData(name);
  console.textBackground(1);
}

}  // namespace

void verifyMembers(RunContext& run) {
  Console& console = run.console;
  console.gotoXY(22, 11);
  console.textColor(14);
  console.write("Verifying Member Numbers, Please Wait");
  console.textColor(15);

  const UserNameList names = readUserNames(run.files, run.site.bbsDirectory);

  RosterFile roster(run.files, OpenMode::Update);
  if (roster.count() == 0) {
    roster.close();
    console.textBackground(0);
    console.clrScr();
    throw RunEnded(0);
  }
  for (int64_t index = 0; !roster.atEnd(); ++index) {
    MemberRecord& member = roster.read(index);
    auto found = names.find(member.name());
    if (found != names.end() && found->second <= kHighestMemberUserIndex) {
      // Written back even when unchanged, so the pass touches every record
      // the same way.
      const int16_t before = member.userNumber();
      member.setUserNumber(static_cast<int16_t>(found->second));
      roster.write(index);
      if (before != member.userNumber())
        run.log.write(userNumberChangeLine(index, before, member.name(), member.userNumber()));
      continue;
    }
    // Removing a member removes every member of his name, so the pass
    // stops here and the caller starts the next one on the packed roster.
    const std::string name = member.name();
    roster.close();
    showRemoval(console, name);
    PackResult packed = packRoster(run.files, console, name, PackMode::NameOnly);
    if (packed.roster) packed.roster->close();
    // Every record of the name goes, in any letter case.
    for (const RemovedMember& gone : packed.removed)
      run.log.write(removalLine(
          gone, gone.index == index ? RemovalReason::NotFound : RemovalReason::SameNameAsNotFound, index));
    return;
  }
  roster.close();
  console.textBackground(1);
  console.gotoXY(22, 11);
  console.write(std::string(40, ' '));
  run.verifyComplete = true;
}

}  // namespace vossik
