#include "roster/days_left.h"

#include <optional>
#include <string>
#include <vector>

#include "app/run_context.h"
#include "platform/console.h"
#include "roster/roster_file.h"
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
  const std::string number = std::to_string(member.userNumber + 1);
  log.write(std::string(which) + " warning for " + memberPhrase(slot, member) + " (" +
            daysPhrase(member.daysLeft) + " left), notice files " + number + ".ans and " + number + ".bbs");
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

// A record the purge after the countdown will take out, and why.
struct Leaving {
  size_t slot;
  MemberEntry member;
  std::string why;
};

// Lowers every positive days-left count by one, and notes the records the
// purge will take out. Records left as they were are not written back:
// their bytes would be the same.
std::vector<Leaving> countDown(Files& files, const std::vector<bool>& expiredToday) {
  std::vector<Leaving> leaving;
  RosterFile roster(files, OpenMode::Update);
  for (int64_t index = 0; !roster.atEnd(); ++index) {
    MemberRecord& record = roster.read(index);
    const size_t slot = static_cast<size_t>(index);
    const bool expired = slot < expiredToday.size() && expiredToday[slot];
    const bool named = upperCase(record.name()) == kPurgeName;
    if (expired || named || record.deleteMark() != 0) {
      const char* why = expired ? "expired" : named ? "named \"0\"" : "marked for removal by an earlier run";
      leaving.push_back(Leaving{slot, MemberEntry{record.userNumber(), record.name()}, why});
    }
    if (record.daysLeft() <= 0) continue;
    record.setDaysLeft(static_cast<int16_t>(record.daysLeft() - 1));
    roster.write(index);
  }
  roster.close();
  return leaving;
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

  const std::vector<Leaving> leaving = countDown(run.files, expiredToday);

  if (!anyExpired) return;
  std::unique_ptr<RosterFile> roster = packRoster(run.files, console, kPurgeName, PackMode::Purge, false);
  if (roster) roster->close();
  for (const Leaving& gone : leaving)
    run.log.write("removed " + memberPhrase(gone.slot, gone.member) + " from the roster: " + gone.why);
  console.gotoXY(kMessageColumn, kResultRow);
  console.write("Expired Members Deleted!   ");
}

}  // namespace vossik
