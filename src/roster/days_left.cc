#include "roster/days_left.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/run_context.h"
#include "board/undo_apply.h"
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

// The level drops of the expiring members, worked out before any is made:
// each member's level before his drop (nothing when his drop-to level keeps
// it), and each user's record as the drops leave it. Two members of one
// user drop him in turn, as they would one after the other.
struct LevelDrops {
  std::vector<std::optional<int>> levelBefore;  // by expiring member
  std::map<int64_t, HostUserRecord> before, after;
};

// Reads the records of the expiring members, in roster order, until one
// cannot be read: the members before it are the ones that expire today, and
// the failure is held in `failure`.
LevelDrops planLevelDrops(HostUserFile* users, const MemberTable& table, const std::vector<size_t>& expiring,
                          DeferredFailure& failure) {
  LevelDrops drops;
  failure.attempt([&] {
    for (size_t slot : expiring) {
      const MemberEntry& member = table.entries[slot];
      std::optional<int> levelBefore;
      if (member.dropToSecurity > 0) {
        auto known = drops.after.find(member.userNumber);
        if (known == drops.after.end()) {
          const HostUserRecord record = users->read(member.userNumber);
          drops.before.emplace(member.userNumber, record);
          known = drops.after.emplace(member.userNumber, record).first;
        }
        levelBefore = known->second.securityLevel();
        known->second.setSecurityLevel(member.dropToSecurity);
      }
      drops.levelBefore.push_back(levelBefore);
    }
  });
  return drops;
}

std::vector<UserChange> userChangesOf(const LevelDrops& drops) {
  std::vector<UserChange> changes;
  for (const auto& [index, after] : drops.after) {
    const HostUserRecord& before = drops.before.at(index);
    std::vector<FieldChange> fields = changedUserFields(before, after);
    if (!fields.empty()) changes.push_back(UserChange{static_cast<uint32_t>(index), before.name(), fields});
  }
  return changes;
}

// Writes the level drops planned and logs each member's expiry, in roster
// order, the lines of all in one write once the walk ends; users.dat is
// flushed once they are written, before any mark. A
// failed write stops at the user it failed on, held in `failure`; returns
// how many of the expiring members are done.
size_t dropLevels(RunContext& run, HostUserFile* users, const MemberTable& table,
                  const std::vector<size_t>& expiring, const LevelDrops& drops, NoticeSlotTable& slots,
                  CountdownResult& result, DeferredFailure& failure) {
  size_t done = 0;
  std::map<int64_t, bool> written;
  LogStep step(run.log);
  failure.attempt([&] {
    for (; done < drops.levelBefore.size(); ++done) {
      const size_t slot = expiring[done];
      const MemberEntry& member = table.entries[slot];
      if (drops.levelBefore[done]) {
        if (!written[member.userNumber])
          users->write(member.userNumber, drops.after.at(member.userNumber),
                       drops.before.at(member.userNumber));
        written[member.userNumber] = true;
        ++result.levelsDropped;
        ++run.done.daily.levelsDropped;
      }
      recordNotice(slots, slot, member.userNumber, NoticeKind::Expired);
      ++result.expired;
      ++run.done.daily.expired;
      run.log.write(expiryLine(memberOfEntry(slot, member), drops.levelBefore[done], member.dropToSecurity));
    }
  });
  // The levels reach the disk before any mark can: a member marked, and so
  // soon purged, never keeps his membership's level.
  if (users) users->close();
  return done;
}

// Writes `record`, as the day changes it, over the roster's record `index`,
// which `records` holds as members.dat does; `records` then holds it too.
void writeMember(RosterFile& roster, std::vector<MemberRecord>& records, size_t index,
                 const MemberRecord& record) {
  roster.current() = record;
  roster.write(static_cast<int64_t>(index), records[index]);
  records[index] = record;
}

// Lowers every positive days-left count by one and says how many went down.
// Records left as they were are not written back: their bytes would be the
// same.
int64_t countDown(RosterFile& roster, std::vector<MemberRecord>& records, int64_t& done) {
  int64_t counted = 0;
  for (size_t index = 0; index < records.size(); ++index) {
    MemberRecord record = records[index];
    if (record.daysLeft() <= 0) continue;
    record.setDaysLeft(static_cast<int16_t>(record.daysLeft() - 1));
    writeMember(roster, records, index, record);
    ++counted;
    ++done;
  }
  return counted;
}

// The countdown about to be made, by the days each member was loaded with.
std::vector<RosterChange> countdownOf(const MemberTable& table) {
  std::vector<RosterChange> changes;
  for (size_t index = 0; index < table.entries.size(); ++index) {
    const int16_t days = table.entries[index].daysLeft;
    if (days > 0)
      changes.push_back(RosterChange{static_cast<uint32_t>(index), days, static_cast<int16_t>(days - 1)});
  }
  return changes;
}

// Writes the day's notice files, after their planned changes were
// committed. One that cannot be written ends the day before anything else
// changes: the files written before it are taken back, so that the next
// good run, once the cause is mended, writes them as if this one had not
// run.
void writeNotices(RunContext& run, const NoticeSlotTable& slots, const std::vector<NoticeChange>& planned,
                  NoticeFilesWritten& notices) {
  notices = writeNoticeFilesToDisk(run.files, run.site.bbsDirectory, slots, run.templates);
  if (notices.failure.held()) {
    DeferredFailure takingBack;
    if (takingBack.attempt([&] { takeBackNotices(run.files, planned); })) notices.written.clear();
    for (const WrittenNotice& notice : notices.written)
      ++(notice.kind == NoticeKind::First ? run.done.daily.firstWarnings : run.done.daily.secondWarnings);
    run.done.daily.noticeFiles = 2 * static_cast<int64_t>(notices.written.size());
    notices.failure.rethrow();
  }
  for (const WrittenNotice& notice : notices.written)
    ++(notice.kind == NoticeKind::First ? run.done.daily.firstWarnings : run.done.daily.secondWarnings);
  run.done.daily.noticeFiles = 2 * static_cast<int64_t>(notices.written.size());
}

}  // namespace

CountdownResult updateDaysLeft(RunContext& run, MemberTable& table, NoticeSlotTable& slots,
                               NoticeFilesWritten* notices) {
  Console& console = run.console;
  CountdownResult result;

  console.gotoXY(kProgressColumn, kCountdownRow);
  console.write("Updating Member Days Left!");

  std::vector<size_t> expiring;
  for (size_t slot = 0; slot < table.entries.size(); ++slot)
    if (recordWarnings(run.warningDays, slots, slot, table.entries[slot])) expiring.push_back(slot);

  // Every change of the day is worked out first and said to the undo
  // record in one step, then made: the notice files, the levels (users.dat
  // opened once for them all and flushed once), the marks and the countdown
  // (members.dat opened once, flushed once before the pack), the pack.
  //
  // A member's level that cannot be read ends the day once the members
  // before him have their levels dropped and are marked, as if each
  // member's drop and mark had been made in turn: no notice is written and
  // nobody counted down.
  std::optional<HostUserFile> users;
  for (size_t slot : expiring)
    if (!users && table.entries[slot].dropToSecurity > 0)
      users.emplace(run.files, run.site.bbsDirectory, OpenMode::Update, &run.hostBackup);
  DeferredFailure failure;
  const LevelDrops drops = planLevelDrops(users ? &*users : nullptr, table, expiring, failure);
  const size_t expiringToday = drops.levelBefore.size();
  RosterFile roster(run.files, OpenMode::Update);
  std::vector<RosterChange> marks;
  for (size_t done = 0; done < expiringToday; ++done) {
    const uint32_t slot = static_cast<uint32_t>(expiring[done]);
    const uint8_t mark = table.records[slot].deleteMark();
    if (mark != 1) marks.push_back(RosterChange{slot, mark, 1});
  }
  // A notice file that cannot even be looked at ends the day here, before
  // anything changes.
  std::vector<NoticeChange> plannedNotices;
  if (notices && !failure.held())
    plannedNotices = planNoticeFiles(run.files, run.site.bbsDirectory, slots, run.templates);
  const bool daysGoOn = !failure.held();
  UndoJournal& journal = run.journal;
  journal.notices(plannedNotices);
  journal.userChanges(users ? users->path() : std::string(), userChangesOf(drops));
  journal.rosterChanges(RosterField::DeleteMark, marks);
  if (daysGoOn) {
    journal.rosterChanges(RosterField::DaysLeft, countdownOf(table));
    if (!expiring.empty()) {
      journal.rosterReplaced();
      journal.keepFile(kRosterBackupName);
    }
  }
  journal.commit();

  if (notices && daysGoOn) {
    try {
      writeNotices(run, slots, plannedNotices, *notices);
    } catch (const RunError&) {
      roster.close();
      throw;
    }
  }
  const size_t expired =
      dropLevels(run, users ? &*users : nullptr, table, expiring, drops, slots, result, failure);
  std::vector<bool> expiredToday(table.entries.size(), false);
  for (size_t done = 0; done < expired; ++done) {
    const size_t slot = expiring[done];
    MemberRecord marked = table.records[slot];
    marked.setDeleteMark(1);
    writeMember(roster, table.records, slot, marked);
    expiredToday[slot] = true;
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

  result.countedDown = countDown(roster, table.records, run.done.daily.countedDown);
  // The marks and the countdown are on the disk before the pack copies them.
  roster.close();

  if (!anyExpired) return result;
  PackResult packed = packRoster(run.files, kPurgeName, PackMode::Purge, table.records);
  if (packed.rosterWasEmpty) showMemberListEmpty(console);
  table.records = std::move(packed.kept);
  if (packed.roster) packed.roster->close();
  {
    LogStep step(run.log);
    for (const RemovedMember& gone : packed.removed) {
      const size_t slot = static_cast<size_t>(gone.index);
      const bool expiredNow = slot < expiredToday.size() && expiredToday[slot];
      run.log.write(removalLine(gone, expiredNow ? RemovalReason::Expired : purgeReason(gone)));
    }
  }
  result.removed = std::move(packed.removed);
  run.done.daily.removed = static_cast<int64_t>(result.removed.size());
  console.gotoXY(kProgressColumn, kCountdownResultRow);
  console.write("Expired Members Deleted!   ");
  return result;
}

void logMemberWarnings(ChangeLog& log, const MemberTable& table, const std::vector<WrittenNotice>& written) {
  LogStep step(log);
  for (const WrittenNotice& notice : written) {
    const MemberEntry& member = table.entries.at(notice.slot);
    log.write(warningLine(memberOfEntry(notice.slot, member), member.daysLeft, notice));
  }
}

}  // namespace vossik
