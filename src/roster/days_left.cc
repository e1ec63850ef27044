#include "roster/days_left.h"

#include <optional>
#include <string>
#include <vector>

#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "platform/run_error.h"
#include "screens/member_list_empty.h"
#include "screens/progress_box.h"
#include "util/colours.h"

namespace vossik {

namespace {

constexpr int kResultWidth = 28;

// Records the warnings of one member. A member can hit both tests (equal
// warning values); the later notice replaces the earlier one in his slot.
// Says whether he expires: his days left are 0.
bool recordWarnings(const WarningDays& warnings, NoticeSlotTable& slots, size_t slot,
                    const MemberEntry& member) {
  const int days = member.daysLeft;
  if (days == warnings.first) recordNotice(slots, slot, member.userNumber, NoticeKind::First);
  if (days == warnings.second) recordNotice(slots, slot, member.userNumber, NoticeKind::Second);
  return days == 0;
}

LoggedMember memberOfEntry(size_t slot, const MemberEntry& member) {
  return LoggedMember{static_cast<int64_t>(slot), LoggedUser{member.userNumber, member.name}};
}

// Ends the membership of the `expiring` members, in roster order: each gets
// the expiry in his slot (it replaces a warning of 0 days) and, when his
// drop-to level is above 0, that level in the host user file, opened once
// for them all and flushed once they are all set; each is logged as his
// level is set. Returns how many were done: all of them, unless a failed
// file operation stopped the walk at one. That failure is kept in
// `failure`, and the members before him keep their levels, flushed too.
size_t dropExpiredLevels(RunContext& run, const MemberTable& table, NoticeSlotTable& slots,
                         const std::vector<size_t>& expiring, CountdownResult& result,
                         DeferredFailure& failure) {
  std::optional<HostUserFile> users;
  size_t done = 0;
  failure.attempt([&] {
    for (; done < expiring.size(); ++done) {
      const size_t slot = expiring[done];
      const MemberEntry& member = table.entries[slot];
      std::optional<int> levelBefore;
      if (member.dropToSecurity > 0) {
        if (!users) users.emplace(run.files, run.site.bbsDirectory, OpenMode::Update, &run.hostBackup);
        levelBefore = users->setSecurityLevel(member.userNumber, member.dropToSecurity);
        ++result.levelsDropped;
      }
      recordNotice(slots, slot, member.userNumber, NoticeKind::Expired);
      ++result.expired;
      run.log.write(expiryLine(memberOfEntry(slot, member), levelBefore, member.dropToSecurity));
    }
  });
  // The levels reach the disk before any mark can: a member marked, and so
  // soon purged, never keeps his membership's level.
  if (users) users->close();
  return done;
}

// Lowers every positive days-left count by one and says how many went down.
// Records left as they were are not written back: their bytes would be the
// same.
int64_t countDown(RosterFile& roster) {
  int64_t counted = 0;
  for (int64_t index = 0; index < roster.count(); ++index) {
    MemberRecord& record = roster.read(index);
    if (record.daysLeft() <= 0) continue;
    record.setDaysLeft(static_cast<int16_t>(record.daysLeft() - 1));
    roster.write(index);
    ++counted;
  }
  return counted;
}

}  // namespace

CountdownResult updateDaysLeft(RunContext& run, const MemberTable& table, NoticeSlotTable& slots,
                               const std::function<void()>& beforeCountdown) {
  Console& console = run.console;
  CountdownResult result;

  console.gotoXY(kProgressColumn, kCountdownRow);
  console.write("Updating Member Days Left!");

  std::vector<size_t> expiring;
  for (size_t slot = 0; slot < table.entries.size(); ++slot)
    if (recordWarnings(run.warningDays, slots, slot, table.entries[slot])) expiring.push_back(slot);

  // Each file is opened once for its step and flushed once when the step is
  // done. A failed level drop ends the run once the members before it are
  // marked, as if each member's drop and mark had been made in turn.
  DeferredFailure failure;
  const size_t expired = dropExpiredLevels(run, table, slots, expiring, result, failure);
  std::vector<bool> expiredToday(table.entries.size(), false);
  RosterFile roster(run.files, OpenMode::Update);
  for (size_t done = 0; done < expired; ++done) {
    const int64_t slot = static_cast<int64_t>(expiring[done]);
    roster.read(slot).setDeleteMark(1);
    roster.write(slot);
    expiredToday[expiring[done]] = true;
  }
  if (failure.held()) {
    roster.close();
    failure.rethrow();
  }
  const bool anyExpired = result.expired > 0;

  console.gotoXY(kProgressColumn, kCountdownResultRow);
  console.write(std::string(kResultWidth, ' '));
  console.gotoXY(kProgressColumn, kCountdownResultRow);
  if (anyExpired) {
    console.textColor(kYellow);
    console.write("Deleting Expired Members!");
  } else {
    console.textColor(kWhite);
    console.write("Members Days Left Updated!");
  }
  console.textColor(kWhite);
  console.gotoXY(kProgressColumn, kCountdownRow);
  console.write("Updating Member Days Left!");

  if (beforeCountdown) beforeCountdown();
  result.countedDown = countDown(roster);
  // The marks and the countdown are on the disk before the pack copies them.
  roster.close();

  if (!anyExpired) return result;
  PackResult packed = packRoster(run.files, kPurgeName, PackMode::Purge);
  if (packed.rosterWasEmpty) showMemberListEmpty(console);
  if (packed.roster) packed.roster->close();
  for (const RemovedMember& gone : packed.removed) {
    const size_t slot = static_cast<size_t>(gone.index);
    const bool expiredNow = slot < expiredToday.size() && expiredToday[slot];
    run.log.write(removalLine(gone, expiredNow ? RemovalReason::Expired : purgeReason(gone)));
  }
  result.removed = std::move(packed.removed);
  console.gotoXY(kProgressColumn, kCountdownResultRow);
  console.write("Expired Members Deleted!   ");
  return result;
}

void logMemberWarnings(ChangeLog& log, const MemberTable& table, const std::vector<WrittenNotice>& written) {
  for (const WrittenNotice& notice : written) {
    const MemberEntry& member = table.entries.at(notice.slot);
    log.write(warningLine(memberOfEntry(notice.slot, member), member.daysLeft, notice));
  }
}

}  // namespace vossik
