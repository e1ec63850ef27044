/*
 * Builds the text of log lines and warnings from the values passed in; nothing here keeps state or
 * writes to the log. Lines are made in layers: loggedMember turns a roster record into zero-based
 * indexes and a name, userPhrase and memberPhrase turn these into one-based numbers, and the line
 * functions wrap the phrases. Counts take a second path, through summaryEvent, or through
 * failureCounts when a run fails. Later runs search for some of these words, so the text must stay
 * in step with the constants declared for them.
 */
#include "board/log_phrases.h"

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/notice_files.h"
#include "board/site_config.h"
#include "platform/run_error.h"

namespace vossik {

namespace {

std::string number(int64_t value) {
  return std::to_string(value);
}

// Two pairs of reasons share one text: a record that went because of its name reads like the
// record it shares the name with, and removalLine puts the difference in front, as "same name as
// member 3, ".
const char* reasonText(RemovalReason reason) {
  switch (reason) {
    case RemovalReason::Expired:
      return "expired";
    case RemovalReason::LevelChanged:
      return "level changed by the ratio check";
    case RemovalReason::DeletedInEditor:
    case RemovalReason::SameNameAsDeleted:
      return "deleted in the editor";
    case RemovalReason::NotFound:
    case RemovalReason::SameNameAsNotFound:
      return "not found in the user file";
    case RemovalReason::NamedPurgeName:
      return "named \"0\"";
    case RemovalReason::MarkedEarlier:
      return "marked for removal by an earlier run";
  }
  return "";
}

// "1 enrolled", "2 notice files": a count and its noun.
std::string count(int64_t value, std::string_view one, std::string_view many) {
  // Only exactly 1 takes the singular, so 0 gives "0 days". The caller passes both forms whole,
  // since the noun need not come last, as in "users checked".
  return number(value) + " " + std::string(value == 1 ? one : many);
}

std::string noticeFilesPhrase(std::string_view ansName, std::string_view bbsName) {
  return "notice files " + std::string(ansName) + " and " + std::string(bbsName);
}

}  // namespace

// The record's user number is used as a zero-based index, just like the roster index. A record at
// index 2 with user number 11 reads "member 3, user 12"; adding 1 here as well would shift the
// number twice.
LoggedMember loggedMember(int64_t index, const MemberRecord& record) {
  return LoggedMember{index, LoggedUser{record.userNumber(), record.name()}};
}

std::string userPhrase(const LoggedUser& user) {
  return "user " + number(user.index + 1) + " " + user.name;
}

std::string memberPhrase(const LoggedMember& member) {
  return "member " + number(member.index + 1) + ", " + userPhrase(member.user);
}

std::string daysPhrase(int days) {
  return count(days, "day", "days");
}

std::string enrolmentLine(const LoggedMember& member, int level, int days) {
  return "enrolled " + userPhrase(member.user) + " as member " + number(member.index + 1) + " (level " +
         std::to_string(level) + ", " + daysPhrase(days) + ")";
}

std::string oldRosterKeptLine() {
  return std::string("old roster kept in ") + kRosterBackupName;
}

std::string newRosterLine(int64_t members) {
  return "new roster of " + count(members, "member", "members");
}

std::string warningLine(const LoggedMember& member, int daysLeft, const WrittenNotice& notice) {
  // Any kind other than First reads as the second warning. ratioNoticeLine uses the same kinds for
  // raised and lowered, so a kind has its meaning only together with the line it goes into.
  return std::string(notice.kind == NoticeKind::First ? "first" : "second") + " warning for " +
         memberPhrase(member) + " (" + daysPhrase(daysLeft) + " left), " +
         noticeFilesPhrase(notice.ansName, notice.bbsName);
}

// Whether a level is told depends on levelBefore being present, not on its value: 0 is told like
// any other, and a member already at the target reads "level 10 -> 10".
std::string expiryLine(const LoggedMember& member, std::optional<int> levelBefore, int dropToSecurity) {
  return "membership of " + memberPhrase(member) + " expired: " +
         (levelBefore ? "level " + std::to_string(*levelBefore) + " -> " + std::to_string(dropToSecurity)
                      : std::string("level kept"));
}

// Looks only at the recorded cause: Name gives the purge name reason, and anything else counts as
// an earlier mark. A caller must therefore set apart the records it removed itself before asking.
RemovalReason purgeReason(const RemovedMember& gone) {
  return gone.cause == PackCause::Name ? RemovalReason::NamedPurgeName : RemovalReason::MarkedEarlier;
}

// namesake is read only with the two same-name reasons, and then it must be a real roster index,
// because the default of -1 would print as member 0. With gone.index 4 and namesake 2, the line
// says that member 5 had the same name as member 3.
std::string removalLine(const RemovedMember& gone, RemovalReason reason, int64_t namesake) {
  const bool sameName =
      reason == RemovalReason::SameNameAsDeleted || reason == RemovalReason::SameNameAsNotFound;
  return "removed " + memberPhrase(loggedMember(gone.index, gone.record)) +
         " from the roster: " + (sameName ? "same name as member " + number(namesake + 1) + ", " : "") +
         reasonText(reason);
}

// Whatever is not a rise reads as lowered, equal levels included, so this line is only for a level
// that did change.
std::string ratioChangeLine(const LoggedUser& user, int levelBefore, int levelAfter, std::string_view rules) {
  return std::string(levelAfter > levelBefore ? "raised " : "lowered ") + userPhrase(user) + " from level " +
         std::to_string(levelBefore) + " to " + std::to_string(levelAfter) + " (" + std::string(rules) + ")";
}

std::string ratioNoticeLine(const LoggedUser& user, const WrittenNotice& notice) {
  return std::string(notice.kind == NoticeKind::First ? "raised" : "lowered") + "-level notice for " +
         userPhrase(user) + ", " + noticeFilesPhrase(notice.ansName, notice.bbsName);
}

// The old user number comes from the phrase for before, so that must be taken before the roster
// record is changed. The new one is passed as an index: 13 is written as 14.
std::string userNumberChangeLine(const LoggedMember& before, int64_t userIndexAfter) {
  return "changed the user number of " + memberPhrase(before) + " to " + number(userIndexAfter + 1);
}

std::string daysLeftChangeLine(const LoggedMember& member, int before, int after) {
  return "changed the days left of " + memberPhrase(member) + " from " + std::to_string(before) + " to " +
         std::to_string(after);
}

std::string levelChangeLine(int oldLevel, int newLevel, int64_t users) {
  return "security level " + std::to_string(oldLevel) + " changed to " + std::to_string(newLevel) + " for " +
         count(users, "user", "users");
}

std::string countersResetLine(int64_t users) {
  return "activity counters of " + count(users, "user", "users") + " reset to 0";
}

// kSummaryWord already holds its colon, so only a blank is added. summaryTrailer goes through here
// too, which keeps the searchable word the same in both forms.
std::string summaryEvent(std::string_view counts) {
  return std::string(kSummaryWord) + " " + std::string(counts);
}

std::string summaryTrailer(std::string_view command, std::string_view counts) {
  return std::string(command) + " " + summaryEvent(counts);
}

// The counted down figure has to stay first. failureCounts puts "done: " straight before the
// counts it is given, so 0 yields exactly kNoneCountedDown, while 10 yields "done: 10 counted
// down", which does not contain it.
std::string dailyCounts(const DailySummary& s) {
  return number(s.countedDown) + " counted down, " +
         count(s.firstWarnings, "first warning", "first warnings") + ", " +
         count(s.secondWarnings, "second warning", "second warnings") + ", " + number(s.expired) +
         " expired (" + count(s.levelsDropped, "level dropped", "levels dropped") + "), " +
         number(s.removed) + " removed, " + number(s.enrolled) + " enrolled, " +
         count(s.noticeFiles, "notice file", "notice files");
}

std::string ratioCounts(const RatioSummary& s) {
  return count(s.checked, "user checked", "users checked") + ", " + number(s.raised) + " raised, " +
         number(s.lowered) + " lowered, " + number(s.removed) + " removed from the roster, " +
         count(s.noticeFiles, "notice file", "notice files");
}

std::string enrolmentCounts(int64_t enrolled) {
  return number(enrolled) + " enrolled";
}

std::string failedEnrolmentCounts(bool oldRosterKept) {
  return enrolmentCounts(0) + (oldRosterKept ? ", old roster kept" : "");
}

std::string verifyCounts(int64_t renumbered, int64_t removed) {
  return count(renumbered, "user number changed", "user numbers changed") + ", " + number(removed) +
         " removed from the roster";
}

std::string editorCounts(int64_t daysLeftChanged, int64_t deleted, int64_t removed) {
  return "days left changed for " + count(daysLeftChanged, "member", "members") + ", " + number(deleted) +
         " deleted, " + number(removed) + " removed from the roster";
}

std::string levelChangesCounts(int64_t changes, int64_t usersChanged) {
  return count(changes, "level change", "level changes") + ", " +
         count(usersChanged, "user changed", "users changed");
}

// No value and 0 are different outcomes: 0 still reads "counters of 0 users reset".
std::string resetCounts(std::optional<int64_t> usersChanged) {
  if (!usersChanged) return "nothing reset";
  return "counters of " + count(*usersChanged, "user", "users") + " reset";
}

std::string dailyAgainLine(std::string_view earlierTime) {
  return "the daily event already ran today at " + std::string(earlierTime) +
         "; members were counted down again";
}

std::string siteConfigUnlockedPhrase() {
  return std::string(kSiteConfigName) + " cannot be locked on this file system, the run goes on unlocked";
}

std::string backupNotMadePhrase(std::string_view error) {
  return std::string(kHostUserBackupName) + " not made, the run goes on without it: " + std::string(error);
}

std::string undoRecordNotKeptPhrase(std::string_view error) {
  return "undo record not kept, this run cannot be undone: " + std::string(error);
}

std::string undoRecordsNotPrunedPhrase(std::string_view error) {
  return "older undo records not removed: " + std::string(error);
}

std::string userRestoredLine(const LoggedUser& user, const std::vector<RestoredField>& fields) {
  std::string line = "put back " + userPhrase(user) + ":";
  for (size_t i = 0; i < fields.size(); ++i) {
    const RestoredField& field = fields[i];
    line += (i == 0 ? " " : ", ") + field.field + " " + number(field.value);
    // The value already includes countedSince, so the two must not be added up: calls put back as
    // 45 with 3 counted since are 42 from before and 3 new ones.
    if (field.countedSince != 0) line += " (" + number(field.countedSince) + " counted since kept)";
  }
  return line;
}

std::string userFieldLeftLine(const LoggedUser& user, std::string_view field, int64_t now, int64_t runSet) {
  return "left the " + std::string(field) + " of " + userPhrase(user) + " at " + number(now) +
         ": the run set it to " + number(runSet) + ", and it was changed since";
}

std::string filePutBackLine(std::string_view name, std::optional<int64_t> members) {
  std::string line = "put " + std::string(name) + " back as it was before the run";
  if (members) line += " (" + count(*members, "member", "members") + ")";
  return line;
}

std::string fileRemovedLine(std::string_view name) {
  return "removed " + std::string(name) + ", which the run made";
}

std::string swapFileRemovedLine() {
  return "removed " + std::string(kRosterSwapName) + ", the roster a cut run left under that name";
}

std::string leftoverRemovedLine(std::string_view name) {
  return "removed " + std::string(name) + ", which the run, cut short, left";
}

std::string noticeRemovedLine(std::string_view name) {
  return "removed notice file " + std::string(name) + ", which the run made";
}

std::string noticePutBackLine(std::string_view name) {
  return "put back notice file " + std::string(name) + " as it was before the run";
}

std::string noticeLeftLine(std::string_view name) {
  return "left notice file " + std::string(name) + " as it is: it was changed after the run";
}

std::string noticeGoneLine(std::string_view name) {
  return "notice file " + std::string(name) + " is gone already (the board showed it)";
}

// Users restored and fields left are told even when they are 0; the file and notice counts appear
// only above 0.
std::string undoCounts(const UndoSummary& summary) {
  std::string line = "undid " + summary.command + " of " + summary.stamp + ": " +
                     count(summary.usersRestored, "user restored", "users restored") + ", " +
                     count(summary.fieldsLeft, "field", "fields") + " left as the board changed them";
  if (summary.filesPutBack > 0) line += ", " + count(summary.filesPutBack, "file put back", "files put back");
  if (summary.noticesUndone > 0)
    line += ", " + count(summary.noticesUndone, "notice file taken back", "notice files taken back");
  if (summary.noticesLeft > 0)
    line += ", " + count(summary.noticesLeft, "notice file left", "notice files left");
  return line;
}

std::string undoRefusedCounts(std::string_view reason) {
  return "refused, nothing changed: " + std::string(reason);
}

std::string nothingToUndoCounts() {
  return "nothing to undo";
}

std::string printerErrorLine(std::string_view cause) {
  return "printer error: " + std::string(cause);
}

std::string warningEvent(std::string_view text) {
  return "warning: " + std::string(text);
}

std::string linesLostPhrase(int64_t lines, std::string_view firstFailure) {
  return count(lines, "line", "lines") + " of " + kChangeLogName + " lost: " + std::string(firstFailure);
}

std::string stoppedEarlyPhrase(std::string_view command) {
  return std::string(command) + " stopped before its end";
}

std::string runErrorMeaning(int code) {
  switch (code) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kAccessDenied:
      return "access denied";
    case kDiskReadError:
      return "read past the end";
    case kDiskWriteError:
      return "disk write error";
    case kFileNotOpen:
      return "file not open";
    case kInvalidNumericFormat:
      return "invalid number";
    case kDivisionByZero:
      return "division by zero";
    case kHeapOverflow:
      return "memory exhausted";
  }
  // An unlisted code N still gets words, so failureCounts never has empty brackets: it reads
  // "ended by run-time error N (error N)".
  return "error " + number(code);
}

// The text must open with kFailureWords, by which a later run recognises it. An empty done leaves
// out the whole last part, semicolon included, so nothing is claimed about work finished.
std::string failureCounts(int code, std::string_view place, std::string_view done) {
  std::string counts = std::string(kFailureWords) + " " + number(code) + " (" + runErrorMeaning(code) +
                       ") at " + std::string(place);
  if (!done.empty()) counts += "; done: " + std::string(done);
  return counts;
}

// Expects at least one user; with an empty list the phrase would end after "for ".
std::string noticesNotWrittenPhrase(const std::vector<LoggedUser>& users) {
  std::string phrase = "notices not written for ";
  for (size_t i = 0; i < users.size(); ++i) phrase += (i == 0 ? "" : ", ") + userPhrase(users[i]);
  return phrase;
}

std::string switchedUserLine(std::string_view user) {
  return "started by root, works as the owner of this directory, " + std::string(user);
}

// Gives the code without its meaning and without the opening words of failureCounts, so a search
// for kFailureWords does not find this line.
std::string runErrorLogLine(int code, std::string_view place) {
  return "run-time error " + std::to_string(code) + " at " + std::string(place);
}

}  // namespace vossik
