#include "ratio/check_ratios.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "board/activity_snapshot.h"
#include "board/change_log.h"
#include "board/exclusion_list.h"
#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/notice_files.h"
#include "board/ratio_settings.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "ratio/ratio_rules.h"
#include "screens/notice_screen.h"
#include "util/colours.h"

namespace vossik {

namespace {

// A roster record can hold a number that is negative or beyond the host user file; such a member
// counts as unchanged.
bool isChangedUser(int userNumber, const std::vector<bool>& changed) {
  return userNumber >= 0 && static_cast<size_t>(userNumber) < changed.size() && changed[userNumber];
}

// The marks the changed users' roster records get: each record of a changed
// user whose mark is not yet set. `records` gets the roster as read, which
// the marks and the pack then take rather than read it again.
std::vector<RosterChange> plannedMarks(RosterFile& roster, const std::vector<bool>& changed,
                                       std::vector<MemberRecord>& records) {
  std::vector<RosterChange> marks;
  records.reserve(static_cast<size_t>(roster.count()));
  for (int64_t index = 0; index < roster.count(); ++index) {
    const MemberRecord& record = roster.read(index);
    records.push_back(record);
    if (isChangedUser(record.userNumber(), changed) && record.deleteMark() != 1)
      marks.push_back(RosterChange{static_cast<uint32_t>(index), record.deleteMark(), 1});
  }
  return marks;
}

}  // namespace

RatioCheckResult checkRatios(RunContext& run) {
  RatioCheckResult result;
  Console& console = run.console;
  Files& files = run.files;

  ExclusionTable excluded = readRatioExclusions(files);
  // The raised (First) and lowered (Second) notices, by user index.
  NoticeSlotTable slots;
  console.textBackground(kBlue);
  console.textColor(kWhite);
  console.gotoXY(33, 10);
  console.textColor(kBlink + kYellow);
  console.write("Checking Ratio info!");

  std::unique_ptr<RosterFile> roster;
  if (!files.fileMissing(kRosterName)) roster = std::make_unique<RosterFile>(files, OpenMode::Update);
  HostUserFile users(files, run.site.bbsDirectory, OpenMode::Update, &run.hostBackup);
  const RatioSettings settings = readRatioSettings(files);

  std::unique_ptr<ActivityTable> activity;
  if (settings.verifyActivity) {
    // Ratios.dat, as it was before the check, goes to the undo record
    // before the first change to it: its making, here or at the end.
    run.journal.keepFile(kActivitySnapshotName);
    if (files.fileMissing(kActivitySnapshotName)) {
      run.journal.commit();
      console.gotoXY(30, 9);
      console.write("Creating New Ratios.dat file");
      writeActivitySnapshot(files, run.site.bbsDirectory);
    } else {
      console.textColor(kYellow);
      console.gotoXY(30, 9);
      console.write("Checking Previous Activity");
    }
    activity = std::make_unique<ActivityTable>(loadActivityTable(files));
  }

  const RatioRules rules{settings, excluded, activity.get()};
  // Every user is looked at before any is written, so that the undo record
  // says what changes first. Record 0 is always read, so an empty host user
  // file fails on it; a record that cannot be read ends the sweep, and the
  // changes found before it are made all the same, as they would have been
  // one by one. Only records whose level changed are written back.
  std::vector<bool> changed(static_cast<size_t>(users.count()), false);
  // The names of the users changed, by index, for the notice lines.
  std::unordered_map<int64_t, std::string> changedNames;
  struct Adjusted {
    int64_t index;
    HostUserRecord record;
    HostUserRecord asRead;
    int16_t levelAsRead;
    std::string rules;
  };
  std::vector<Adjusted> levelChanges;
  std::vector<UserChange> recorded;
  // The new Ratios.dat, as the sweep reads the users: their names and
  // counters, which the check does not change.
  std::vector<ActivitySnapshot> snapshots;
  if (activity) snapshots.reserve(static_cast<size_t>(users.count()));
  DeferredFailure failure;
  failure.attempt([&] {
    for (int64_t n = 0;; ++n) {
      HostUserRecord user = users.read(n);
      if (activity) snapshots.push_back(ActivitySnapshot::of(user));
      const int16_t levelAsRead = user.securityLevel();
      if (examinedByRatioCheck(rules, user)) {
        ++result.checked;
        RatioAdjustment adjustment = adjustSecurityLevel(settings, user);
        if (adjustment.level != levelAsRead) {
          recorded.push_back(
              UserChange{static_cast<uint32_t>(n),
                         user.name(),
                         {FieldChange{UserField::SecurityLevel, levelAsRead, adjustment.level}}});
          const HostUserRecord asRead = user;
          user.setSecurityLevel(adjustment.level);
          levelChanges.push_back(Adjusted{n, user, asRead, levelAsRead, adjustment.rules});
        }
      }
      if (users.atEnd()) break;
    }
  });
  run.done.ratio.checked = result.checked;
  for (const Adjusted& change : levelChanges) changed[static_cast<size_t>(change.index)] = true;
  std::vector<RosterChange> marks;
  std::vector<MemberRecord> rosterRecords;
  if (roster && !failure.held()) marks = plannedMarks(*roster, changed, rosterRecords);
  for (const Adjusted& change : levelChanges)
    recordNotice(slots, static_cast<size_t>(change.index), static_cast<int>(change.index),
                 change.record.securityLevel() > change.levelAsRead ? NoticeKind::First : NoticeKind::Second);
  std::vector<NoticeChange> plannedNotices;
  if (!failure.held())
    failure.attempt(
        [&] { plannedNotices = planNoticeFiles(files, run.site.bbsDirectory, slots, run.templates); });
  run.journal.userChanges(users.path(), std::move(recorded));
  run.journal.rosterChanges(RosterField::DeleteMark, marks);
  run.journal.notices(std::move(plannedNotices));
  if (roster) {
    run.journal.rosterReplaced();
    run.journal.keepFile(kRosterBackupName);
  }
  run.journal.commit();

  {
    // The sweep's changes are logged together once written.
    LogStep sweep(run.log);
    for (const Adjusted& change : levelChanges) {
      users.write(change.index, change.record, change.asRead);
      const bool raised = change.record.securityLevel() > change.levelAsRead;
      ++(raised ? result.raised : result.lowered);
      ++(raised ? run.done.ratio.raised : run.done.ratio.lowered);
      changedNames.emplace(change.index, change.record.name());
      run.log.write(ratioChangeLine(LoggedUser{change.index, change.record.name()}, change.levelAsRead,
                                    change.record.securityLevel(), change.rules));
    }
  }
  users.close();
  if (failure.held()) {
    // The levels read before the failure are changed; the members' marks,
    // their notices, the pack and the snapshot wait for a check that goes
    // through.
    if (roster) roster->close();
    failure.rethrow();
  }

  if (roster) {
    for (const RosterChange& mark : marks) {
      MemberRecord& record = rosterRecords[mark.index];
      const MemberRecord asRead = record;
      record.setDeleteMark(1);
      roster->current() = record;
      roster->write(mark.index, asRead);
    }
    roster->close();
  }

  console.textColor(kWhite);
  console.gotoXY(26, 10);
  console.write(std::string(28, ' '));
  NoticeFilesWritten notices = writeNoticeFilesToDisk(files, run.site.bbsDirectory, slots, run.templates);
  run.done.ratio.noticeFiles = 2 * static_cast<int64_t>(notices.written.size());
  if (notices.failure.held()) {
    // The levels stay changed: the failure's summary names the users who
    // were not told, for the sysop to tell them or undo the check.
    std::vector<bool> told(changed.size(), false);
    for (const WrittenNotice& notice : notices.written) told[notice.slot] = true;
    for (const Adjusted& change : levelChanges)
      if (!told[static_cast<size_t>(change.index)])
        run.done.noticesNotWritten.push_back(LoggedUser{change.index, change.record.name()});
  }
  result.notices = showNoticeFilesWritten(console, std::move(notices));
  {
    LogStep noticeLines(run.log);
    for (const WrittenNotice& notice : result.notices) {
      const int64_t user = static_cast<int64_t>(notice.slot);
      run.log.write(ratioNoticeLine(LoggedUser{user, changedNames.at(user)}, notice));
    }
  }
  // An empty roster is left as it is: the check works without members.
  PackResult packed = packRoster(files, kPurgeName, PackMode::Purge, rosterRecords);
  if (packed.roster) packed.roster->close();
  {
    LogStep removalLines(run.log);
    for (const RemovedMember& gone : packed.removed)
      run.log.write(removalLine(gone, isChangedUser(gone.record.userNumber(), changed)
                                          ? RemovalReason::LevelChanged
                                          : purgeReason(gone)));
  }
  result.removed = std::move(packed.removed);
  run.done.ratio.removed = static_cast<int64_t>(result.removed.size());
  console.textColor(kWhite);

  if (activity) {
    activity.reset();
    console.window(12, 9, 60, 14);
    console.clrScr();
    console.fullWindow();
    console.gotoXY(30, 10);
    console.write("Updating User Ratio Info");
    writeActivitySnapshot(files, snapshots);
  }
  console.textColor(kWhite);
  console.textBackground(kBlack);
  console.clrScr();
  return result;
}

}  // namespace vossik
