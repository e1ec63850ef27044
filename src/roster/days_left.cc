#include "roster/days_left.h"

#include <optional>
#include <string>
#include <vector>

#include "board/notice_files.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "util/text.h"

namespace vossik {

namespace {

constexpr int kMessageColumn = 15;
constexpr int kProgressRow = 9;
constexpr int kResultRow = 10;
constexpr int kResultWidth = 28;
constexpr int kWhite = 15;
constexpr int kYellow = 14;
// The expired members leave through the purge of marked records; the name
// it is given also goes, in any letter case.
constexpr const char* kPurgeName = "0";

std::string memberPhrase(size_t slot, const MemberEntry& member) {
  return "member " + std::to_string(slot + 1) + ", " + userPhrase(member.userNumber, member.name);
}

std::string daysPhrase(int days) {
  return std::to_string(days) + (days == 1 ? " day" : " days");
}

void logWarning(ChangeLog& log, const char* which, size_t slot, const MemberEntry& member) {
  log.write(std::string(which) + " warning for " + memberPhrase(slot, member) + " (" +
            daysPhrase(member.daysLeft) + " left), notice files " + ansNoticeName(member.userNumber) +
            " and " + bbsNoticeName(member.userNumber));
}

void markForRemoval(Files& files, size_t slot) {
  RosterFile roster(files, OpenMode::Update);
  MemberRecord& record = roster.read(static_cast<int64_t>(slot));
  record.setDeleteMark(1);
  roster.write(static_cast<int64_t>(slot));
  roster.close();
}

// Records the notices of one member. A member can hit more than one test
// (equal warning values, a warning value of 0); each later notice replaces
// the earlier one in his slot, so only the one that stays is logged.
bool recordMemberNotices(RunContext& run, size_t slot, const MemberEntry& member) {
  const int days = member.daysLeft;
  const bool first = days == run.site.firstWarningDays;
  const bool second = days == run.site.secondWarningDays;
  const bool expired = days == 0;
  NoticeSlotTable& slots = *run.noticeSlots;
  const std::string& bbsDirectory = run.site.bbsDirectory;

  if (first) {
    recordNotice(run.files, bbsDirectory, slots, member.userNumber, 0, NoticeKind::First, slot,
                 &run.hostBackup);
    if (!second && !expired) logWarning(run.log, "first", slot, member);
  }
  if (second) {
    recordNotice(run.files, bbsDirectory, slots, member.userNumber, 0, NoticeKind::Second, slot,
                 &run.hostBackup);
    if (!expired) logWarning(run.log, "second", slot, member);
  }
  if (!expired) return false;

  std::optional<int> levelBefore =
      recordNotice(run.files, bbsDirectory, slots, member.userNumber, member.dropToSecurity,
                   NoticeKind::Expired, slot, &run.hostBackup);
  run.log.write(
      "membership of " + memberPhrase(slot, member) + " expired: " +
      (levelBefore ? "level " + std::to_string(*levelBefore) + " -> " + std::to_string(member.dropToSecurity)
                   : std::string("level kept")));
  markForRemoval(run.files, slot);
  return true;
}

// Lowers every positive days-left count by one. Records left as they were
// are not written back: their bytes would be the same.
void countDown(Files& files) {
  RosterFile roster(files, OpenMode::Update);
  for (int64_t index = 0; !roster.atEnd(); ++index) {
    MemberRecord& record = roster.read(index);
    if (record.daysLeft() <= 0) continue;
    record.setDaysLeft(static_cast<int16_t>(record.daysLeft() - 1));
    roster.write(index);
  }
  roster.close();
}

// Why the purge took a record out: it expired today, or the purge's name
// or an earlier run's mark took it.
const char* whyRemoved(const RemovedMember& gone, const std::vector<bool>& expiredToday) {
  const size_t slot = static_cast<size_t>(gone.index);
  if (slot < expiredToday.size() && expiredToday[slot]) return "expired";
  if (upperCase(gone.record.name()) == kPurgeName) return "named \"0\"";
  return "marked for removal by an earlier run";
}

}  // namespace

void updateDaysLeft(RunContext& run) {
  Console& console = run.console;
  const MemberTable& table = *run.memberTable;

  console.gotoXY(kMessageColumn, kProgressRow);
  console.write("Updating Member Days Left!");

  bool anyExpired = false;
  std::vector<bool> expiredToday(table.entries.size(), false);
  for (size_t slot = 0; slot < table.entries.size(); ++slot) {
    expiredToday[slot] = recordMemberNotices(run, slot, table.entries[slot]);
    anyExpired = anyExpired || expiredToday[slot];
  }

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

  countDown(run.files);

  if (!anyExpired) return;
  std::vector<RemovedMember> removed;
  std::unique_ptr<RosterFile> roster =
      packRoster(run.files, console, kPurgeName, PackMode::Purge, false, &removed);
  if (roster) roster->close();
  for (const RemovedMember& gone : removed) {
    const MemberEntry member{gone.record.userNumber(), gone.record.name()};
    run.log.write("removed " + memberPhrase(static_cast<size_t>(gone.index), member) +
                  " from the roster: " + whyRemoved(gone, expiredToday));
  }
  console.gotoXY(kMessageColumn, kResultRow);
  console.write("Expired Members Deleted!   ");
}

}  // namespace vossik
