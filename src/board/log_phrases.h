// The words of vossik.log: every line a run writes is made here, from what
// the passes did, so that one event always reads the same whichever command
// caused it. Users are named by their number on the board (index + 1),
// members by theirs (roster index + 1). A count is followed by its noun in
// the singular for 1 and in the plural otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/roster_file.h"

namespace vossik {

struct WrittenNotice;

// A user as a line names him: his record index in the host user file and
// his name.
struct LoggedUser {
  int64_t index = 0;
  std::string name;
};

// A member as a line names him: his roster index and his user.
struct LoggedMember {
  int64_t index = 0;
  LoggedUser user;
};

// The member of roster record `index`.
LoggedMember loggedMember(int64_t index, const MemberRecord& record);

// "user 12 John Smith".
std::string userPhrase(const LoggedUser& user);
// "member 3, user 12 John Smith".
std::string memberPhrase(const LoggedMember& member);
// "1 day", "30 days".
std::string daysPhrase(int days);

// "enrolled user 12 John Smith as member 3 (level 20, 30 days)".
std::string enrolmentLine(const LoggedMember& member, int level, int days);
// "old roster kept in members.bak", before "/1" replaces it.
std::string oldRosterKeptLine();
// "new roster of 21 members".
std::string newRosterLine(int64_t members);

// "first warning for member 3, user 12 John Smith (7 days left), notice
// files 12.ans and 12.bbs": a First notice is the first warning, a Second
// one the second.
std::string warningLine(const LoggedMember& member, int daysLeft, const WrittenNotice& notice);
// "membership of member 3, user 12 John Smith expired: level 20 -> 10", or
// "...: level kept" when the host record was left alone.
std::string expiryLine(const LoggedMember& member, std::optional<int> levelBefore, int dropToSecurity);

// Why a record left the roster, as the command that packed it knows.
enum class RemovalReason {
  Expired,             // its membership ran out today
  LevelChanged,        // the ratio check changed the user's level
  DeletedInEditor,     // the sysop deleted it in the editor
  SameNameAsDeleted,   // it shares the name of the member deleted
  NotFound,            // its name is no longer in the host user file
  SameNameAsNotFound,  // it shares the name of a member not found
  NamedPurgeName,      // its name is "0", the name every purge passes
  MarkedEarlier,       // an earlier run marked it and did not finish
};
// The reason of a purge's record that the command did not take out itself:
// its name was the purge's, or an earlier run's mark took it.
RemovalReason purgeReason(const RemovedMember& gone);
// "removed member 3, user 12 John Smith from the roster: expired". With a
// same-name reason, `namesake` is the roster index of the member whose name
// it shares.
std::string removalLine(const RemovedMember& gone, RemovalReason reason, int64_t namesake = -1);

// "raised user 12 John Smith from level 20 to 25 (M1, F1)".
std::string ratioChangeLine(const LoggedUser& user, int levelBefore, int levelAfter, std::string_view rules);
// "raised-level notice for user 12 John Smith, notice files 12.ans and
// 12.bbs" for a First notice, "lowered-level notice ..." for a Second one.
std::string ratioNoticeLine(const LoggedUser& user, const WrittenNotice& notice);
// "changed the user number of member 3, user 12 John Smith to 14": the
// member as he was.
std::string userNumberChangeLine(const LoggedMember& before, int64_t userIndexAfter);
// "changed the days left of member 3, user 12 John Smith from 30 to 60".
std::string daysLeftChangeLine(const LoggedMember& member, int before, int after);
// "security level 10 changed to 11 for 12 users".
std::string levelChangeLine(int oldLevel, int newLevel, int64_t users);
// "activity counters of 12 users reset to 0".
std::string countersResetLine(int64_t users);

// The summary that ends the log of every run that reached its command:
// "summary: COUNTS" after the stamp, and "COMMAND summary: COUNTS" after the
// transcript, so that one word finds every run's. The counts are there also
// when they are all 0, so that the log shows each run.
std::string summaryEvent(std::string_view counts);
std::string summaryTrailer(std::string_view command, std::string_view counts);
// What summaryEvent starts with: how a later run finds an earlier one's.
inline constexpr std::string_view kSummaryWord = "summary:";

struct DailySummary {
  int64_t countedDown = 0;
  int64_t firstWarnings = 0;
  int64_t secondWarnings = 0;
  int64_t expired = 0;
  int64_t levelsDropped = 0;
  int64_t removed = 0;
  int64_t enrolled = 0;
  int64_t noticeFiles = 0;
};
// "21856 counted down, 9 first warnings, 3 second warnings, 2 expired (2
// levels dropped), 4 removed, 1 enrolled, 24 notice files".
std::string dailyCounts(const DailySummary& summary);
struct RatioSummary {
  int64_t checked = 0;
  int64_t raised = 0;
  int64_t lowered = 0;
  int64_t removed = 0;
  int64_t noticeFiles = 0;
};
// "1200 users checked, 19 raised, 7 lowered, 26 removed from the roster, 52
// notice files".
std::string ratioCounts(const RatioSummary& summary);
// "40 enrolled".
std::string enrolmentCounts(int64_t enrolled);
// A "/1" that failed: the new roster was dropped, so nobody was enrolled;
// "0 enrolled, old roster kept" when members.dat stands as it was.
std::string failedEnrolmentCounts(bool oldRosterKept);
// "3 user numbers changed, 2 removed from the roster".
std::string verifyCounts(int64_t renumbered, int64_t removed);
// "days left changed for 2 members, 1 deleted, 2 removed from the roster".
std::string editorCounts(int64_t daysLeftChanged, int64_t deleted, int64_t removed);
// "2 level changes, 14 users changed".
std::string levelChangesCounts(int64_t changes, int64_t usersChanged);
// "counters of 40 users reset", or "nothing reset" when not confirmed.
std::string resetCounts(std::optional<int64_t> usersChanged);
// The second daily event of one date counts every member down again; the
// log says so: "the daily event already ran today at 04:00; members were
// counted down again".
std::string dailyAgainLine(std::string_view earlierTime);

// The warnings of a run that went on without something of its own: "members.cfg
// cannot be locked on this file system, the run goes on unlocked".
std::string siteConfigUnlockedPhrase();
// "users.bak not made, the run goes on without it: Runtime error 5 at ...".
std::string backupNotMadePhrase(std::string_view error);
// A warning as the log holds it: "warning: TEXT".
std::string warningEvent(std::string_view text);

// For standard error at the end of a run whose log lines could not all be
// written: "2 lines of vossik.log lost: Runtime error 101 at ...".
std::string linesLostPhrase(int64_t lines, std::string_view firstFailure);

// "undo record not kept, this run cannot be undone: Runtime error ...".
std::string undoRecordNotKeptPhrase(std::string_view error);
// "older undo records not removed: Runtime error ...".
std::string undoRecordsNotPrunedPhrase(std::string_view error);

// The lines of an undo, one per thing put back or left.
// "put back user 12 John Smith: level 20", "put back user 5 Ann Lee: calls
// 45 (3 counted since kept), messages 10".
struct RestoredField {
  std::string field;     // "level", "calls"
  int64_t value;         // as put back
  int64_t countedSince;  // a counter's activity since the run, kept in `value`
};
std::string userRestoredLine(const LoggedUser& user, const std::vector<RestoredField>& fields);
// "left the level of user 12 John Smith at 25: the run set it to 10, and it
// was changed since".
std::string userFieldLeftLine(const LoggedUser& user, std::string_view field, int64_t now, int64_t runSet);
// "put members.dat back as it was before the run (40 members)".
std::string filePutBackLine(std::string_view name, std::optional<int64_t> members = std::nullopt);
// "removed Ratios.dat, which the run made".
std::string fileRemovedLine(std::string_view name);
// "removed m.dat, the roster a cut run left under that name".
std::string swapFileRemovedLine();
// "removed users.bak.tmp, which the run, cut short, left".
std::string leftoverRemovedLine(std::string_view name);
// Notice files: "removed notice file 12.ANS, which the run made", "put back
// notice file 12.BBS as it was before the run", "left notice file 12.ANS as
// it is: it was changed after the run", "notice file 12.ANS is gone
// already (the board showed it)".
std::string noticeRemovedLine(std::string_view name);
std::string noticePutBackLine(std::string_view name);
std::string noticeLeftLine(std::string_view name);
std::string noticeGoneLine(std::string_view name);
// What an undo did, for its summary.
struct UndoSummary {
  std::string command;  // of the run undone
  std::string stamp;    // "2027-01-02 01:30"
  int64_t usersRestored = 0;
  int64_t fieldsLeft = 0;
  int64_t filesPutBack = 0;  // of Vossik's directory, put back or removed
  int64_t noticesUndone = 0;
  int64_t noticesLeft = 0;
};
// The counts of an undo's summary: "undid /7 of 2027-01-02 01:30: 212 users
// restored, 3 fields left as the board changed them, 1 file put back, 4
// notice files taken back".
std::string undoCounts(const UndoSummary& summary);
// "refused, nothing changed: REASON".
std::string undoRefusedCounts(std::string_view reason);
// "nothing to undo".
std::string nothingToUndoCounts();

// What an undo record says of a run stopped before its command's end (a
// break): "daily stopped before its end".
std::string stoppedEarlyPhrase(std::string_view command);
// What a run-time error number means, in words: "path not found".
std::string runErrorMeaning(int code);
// The counts of a run ended by a run-time error: "ended by run-time error 3
// (path not found) at open bbs/display/7.ANS; done: 0 counted down, ...",
// `done` being what the command had done before it.
std::string failureCounts(int code, std::string_view place, std::string_view done);
// What failureCounts start with, and the daily event's counts of a run that
// counted nobody down: how a later daily event tells an earlier one that
// counted members down before it failed from one that did not.
inline constexpr std::string_view kFailureWords = "ended by run-time error";
inline constexpr std::string_view kNoneCountedDown = "done: 0 counted down";
// "/5: notices not written for user 12 John Smith, user 14 Ann Lee": the
// users a ratio check changed whose notice files it could not write.
std::string noticesNotWrittenPhrase(const std::vector<LoggedUser>& users);

// "printer error: lp not found": a print in the editor that failed; the
// editor goes on.
std::string printerErrorLine(std::string_view cause);

// "started by root, works as the owner of this directory, user bob (uid
// 1001, gid 1001)": the first line of a run that root started in another
// user's directory.
std::string switchedUserLine(std::string_view user);

// "run-time error 2 at open members.cfg".
std::string runErrorLogLine(int code, std::string_view place);

}  // namespace vossik
