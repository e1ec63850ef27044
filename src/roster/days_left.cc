#include "roster/days_left.h"

#include <optional>
#include <string>
#include <vector>

#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "util/colours.h"

namespace vossik {

namespace {

constexpr int kMessageColumn = 15;
constexpr int kProgressRow = 9;
constexpr int kResultRow = 10;
constexpr int kResultWidth = 28;

void markForRemoval(Files& files, size_t slot) {
  RosterFile roster(files, OpenMode::Update);
  MemberRecord& record = roster.read(static_cast<int64_t>(slot));
  record.setDeleteMark(1);
  roster.write(static_cast<int64_t>(slot));
  roster.close();
}

// Records the notices of one member. A member can hit more than one test
// (equal warning values, a warning value of 0); each later notice replaces
// the earlier one in his slot. An expired member's host level drops to his
// drop-to level when that is above 0, and his record is marked.
bool recordMemberNotices(RunContext& run, size_t slot, const MemberEntry& member, CountdownResult& result) {
  const int days = member.daysLeft;
  NoticeSlotTable& slots = *run.noticeSlots;
  if (days == run.site.firstWarningDays) recordNotice(slots, slot, member.userNumber, NoticeKind::First);
  if (days == run.site.secondWarningDays) recordNotice(slots, slot, member.userNumber, NoticeKind::Second);
  if (days != 0) return false;

  std::optional<int> levelBefore;
  if (member.dropToSecurity > 0) {
    levelBefore = setHostSecurityLevel(run.files, run.site.bbsDirectory, member.userNumber,
                                       member.dropToSecurity, &run.hostBackup);
    ++result.levelsDropped;
  }
  recordNotice(slots, slot, member.userNumber, NoticeKind::Expired);
  ++result.expired;
  run.log.write(expiryLine(static_cast<int64_t>(slot), member.userNumber, member.name, levelBefore,
                           member.dropToSecurity));
  markForRemoval(run.files, slot);
  return true;
}

// Lowers every positive days-left count by one and says how many went down.
// Records left as they were are not written back: their bytes would be the
// same.
int64_t countDown(Files& files) {
  int64_t counted = 0;
  RosterFile roster(files, OpenMode::Update);
  for (int64_t index = 0; !roster.atEnd(); ++index) {
    MemberRecord& record = roster.read(index);
    if (record.daysLeft() <= 0) continue;
    record.setDaysLeft(static_cast<int16_t>(record.daysLeft() - 1));
    roster.write(index);
    ++counted;
  }
  roster.close();
  return counted;
}

}  // namespace

CountdownResult updateDaysLeft(RunContext& run) {
  Console& console = run.console;
  const MemberTable& table = *run.memberTable;
  CountdownResult result;

  console.gotoXY(kMessageColumn, kProgressRow);
  console.write("Updating Member Days Left!");

  std::vector<bool> expiredToday(table.entries.size(), false);
  for (size_t slot = 0; slot < table.entries.size(); ++slot)
    expiredToday[slot] = recordMemberNotices(run, slot, table.entries[slot], result);
  const bool anyExpired = result.expired > 0;

  console.gotoXY(kMessageColumn, kResultRow);
  console.write(std::string(kResultWidth, ' '));
  console.gotoXY(kMessageColumn, kResultRow);
  if (anyExpired) {
    console.textColor(kYellow);
    console.write("Deleting Expired Members!");
  } else {
    console.textColor(kWhite);
    console.write("Members Days Left Updated!");
  }
  console.textColor(kWhite);
  console.gotoXY(kMessageColumn, kProgressRow);
  console.write("Updating Member Days Left!");

  result.countedDown = countDown(run.files);

  if (!anyExpired) return result;
  PackResult packed = packRoster(run.files, console, kPurgeName, PackMode::Purge);
  if (packed.roster) packed.roster->close();
  for (const RemovedMember& gone : packed.removed) {
    const size_t slot = static_cast<size_t>(gone.index);
    const bool expired = slot < expiredToday.size() && expiredToday[slot];
    run.log.write(removalLine(gone, expired ? RemovalReason::Expired : purgeReason(gone)));
  }
  result.removed = std::move(packed.removed);
  console.gotoXY(kMessageColumn, kResultRow);
  console.write("Expired Members Deleted!   ");
  return result;
}

void logMemberWarnings(RunContext& run, const std::vector<WrittenNotice>& written) {
  const MemberTable& table = *run.memberTable;
  for (const WrittenNotice& notice : written) {
    const MemberEntry& member = table.entries.at(notice.slot);
    run.log.write(warningLine(notice.kind == NoticeKind::First ? Warning::First : Warning::Second,
                              static_cast<int64_t>(notice.slot), member.userNumber, member.name,
                              member.daysLeft, notice.ansName, notice.bbsName));
  }
}

}  // namespace vossik
