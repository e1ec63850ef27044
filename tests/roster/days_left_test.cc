/*
 * Runs the daily countdown of membership days on small boards on disk and checks what it leaves:
 * the roster, the user levels, the backups, the log and the screen. Countdown joins a fake
 * platform, a run context and the two tables; calling it loads the roster and then updates it.
 * Warnings reach the log only through writeNotices, which reads the slots the countdown filled and
 * so has to come after it. The tests read results back from the board's files, and the fake file
 * layer counts the calls the countdown makes.
 */
#include "roster/days_left.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/roster_file.h"
#include "board/run_context.h"
#include "board/working_tables.h"
#include "platform/run_error.h"
#include "screens/notice_screen.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::attrAt;
using testing::attrOf;
using testing::FakePlatform;
using testing::FileCall;
using testing::rowText;
using testing::TempBoard;
using testing::UserSpec;

const char kStamp[] = "2026-12-22 09:30 daily ";

// One daily countdown on a board, as the daily event sets it up: the roster
// loaded into the table, the banner's colours (yellow on blue) current.
struct Countdown {
  // The tests that take the defaults load no member with 7 or 2 days, so none of their log
  // expectations needs a warning line.
  Countdown(const TempBoard& board, int firstWarning = 7, int secondWarning = 2)
      : fake(board.root()), run(fake.platform) {
    run.runDateText = "TUESDAY 12-22-2026";
    run.site.bbsDirectory = "bbs";
    run.warningDays = WarningDays{firstWarning, secondWarning};
    run.log.start(fake.clock.time, "");
    // The attribute checks rely on this pair: text the countdown writes without choosing a colour
    // comes out as 14 on 1.
    fake.console.textColor(14);
    fake.console.textBackground(1);
  }
  void operator()() {
    // The roster is loaded and closed first, because updateDaysLeft opens members.dat again
    // itself. This load is the first of the four opens counted further down.
    RosterFile roster(fake.files, OpenMode::Update);
    loadRoster(roster, members);
    roster.close();
    updateDaysLeft(run, members, slots);
  }
  // What the daily event does next: the notice files, then their warnings
  // in the log.
  void writeNotices() {
    // The files are written while the arguments are evaluated, so logMemberWarnings gets the
    // outcome of the writing and can name the files in its lines.
    logMemberWarnings(run.log, members,
                      showNoticeFilesWritten(
                          fake.console, writeNoticeFilesToDisk(fake.files, "bbs", slots, run.templates)));
  }
  // Slots follow the roster as it was loaded, not as it is after the pack: a removed member's
  // notice is still found at his old index.
  NoticeKind kind(size_t slot) const { return slots.at(slot).ansKind; }

  // Members are built in the order declared, and run is built from fake.platform, so fake has to
  // stay above run.
  FakePlatform fake;
  RunContext run;
  MemberTable members;
  NoticeSlotTable slots;
};

std::string logLines(const std::vector<std::string>& events) {
  std::string text;
  for (const std::string& event : events) text += kStamp + event + "\n";
  return text;
}

// A missing log reads as an empty text, which equals logLines of no events. Cases that expect no
// log line therefore need no branch of their own.
std::string readLog(const TempBoard& board) {
  return board.dir.exists("vossik.log") ? board.dir.read("vossik.log") : "";
}

// When several tests match, the last one decides the kind: with both warning values at 5, a member
// with 5 days gets Second and only that line is logged. The tests see the days before the day is
// taken off, so 7 days give First while 6 are stored.
TEST(UpdateDaysLeft, TheThreeTestsInOrderOnTheDaysAsLoaded) {
  const std::string first = "first warning for member 1, user 2 Bob Ray ";
  const std::string second = "second warning for member 1, user 2 Bob Ray ";
  const std::string expired = "membership of member 1, user 2 Bob Ray expired: ";
  const std::string removed = "removed member 1, user 2 Bob Ray from the roster: expired";
  // A dropTo of 0 or less keeps the level at expiry. In these cases only an expiry with a positive
  // dropTo moves levelAfter from 20.
  struct Case {
    const char* label;
    int firstWarning, secondWarning, days, dropTo;
    NoticeKind kind;
    int daysAfter;  // -99: removed
    int levelAfter;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"first warning",
       7,
       2,
       7,
       10,
       NoticeKind::First,
       6,
       20,
       {first + "(7 days left), notice files 2.ANS and 2.BBS"}},
      {"second warning",
       7,
       2,
       2,
       10,
       NoticeKind::Second,
       1,
       20,
       {second + "(2 days left), notice files 2.ANS and 2.BBS"}},
      {"equal warning values leave the second",
       5,
       5,
       5,
       10,
       NoticeKind::Second,
       4,
       20,
       {second + "(5 days left), notice files 2.ANS and 2.BBS"}},
      {"one day left",
       7,
       1,
       1,
       10,
       NoticeKind::Second,
       0,
       20,
       {second + "(1 day left), notice files 2.ANS and 2.BBS"}},
      {"expiry drops the level",
       7,
       2,
       0,
       10,
       NoticeKind::Expired,
       -99,
       10,
       {expired + "level 20 -> 10", removed}},
      {"expiry with drop 0 keeps the level",
       7,
       2,
       0,
       0,
       NoticeKind::Expired,
       -99,
       20,
       {expired + "level kept", removed}},
      {"expiry with a negative drop keeps the level",
       7,
       2,
       0,
       -4,
       NoticeKind::Expired,
       -99,
       20,
       {expired + "level kept", removed}},
      {"warning value 0 gives way to the expiry",
       0,
       0,
       0,
       10,
       NoticeKind::Expired,
       -99,
       10,
       {expired + "level 20 -> 10", removed}},
      {"negative days are never counted or expired", 7, 2, -3, 10, NoticeKind::None, -3, 20, {}},
      {"negative days equal to a warning value",
       -3,
       2,
       -3,
       10,
       NoticeKind::First,
       -3,
       20,
       {first + "(-3 days left), notice files 2.ANS and 2.BBS"}},
      {"no notice", 7, 2, 30, 10, NoticeKind::None, 29, 20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempBoard board;
    board.writeUsers(std::vector<UserSpec>{{"Ann Lee", 20}, {"Bob Ray", 20}});
    // Bob is first in the roster but second in the user file, so his index 1 shows as "member 1,
    // user 2" and his notice files are named 2, after the user and not the member. With Ann last,
    // back() finds her whether or not Bob was removed.
    board.writeRoster(
        {TempBoard::member(1, "Bob Ray", c.days, 20, c.dropTo), TempBoard::member(0, "Ann Lee", 50)});
    Countdown countdown(board, c.firstWarning, c.secondWarning);
    countdown();
    countdown.writeNotices();

    EXPECT_EQ(countdown.kind(0), c.kind);
    EXPECT_EQ(countdown.kind(1), NoticeKind::None);
    std::vector<MemberRecord> roster = board.readRoster();
    // The size has to hold before roster[0] is read as Bob; after a removal that place is Ann's.
    ASSERT_EQ(roster.size(), c.daysAfter == -99 ? 1u : 2u);
    if (c.daysAfter != -99) {
      EXPECT_EQ(roster[0].daysLeft(), c.daysAfter);
      EXPECT_EQ(roster[0].deleteMark(), 0);
    }
    EXPECT_EQ(roster.back().name(), "Ann Lee");
    EXPECT_EQ(roster.back().daysLeft(), 49);
    EXPECT_EQ(board.readUsers()[1].securityLevel(), c.levelAfter);
    // The user file is backed up only when a level really changes, so an expiry that keeps the
    // level leaves no users.bak.
    EXPECT_EQ(board.dir.exists("users.bak"), c.levelAfter != 20);
    EXPECT_EQ(readLog(board), logLines(c.log));
  }
}

TEST(UpdateDaysLeft, ExpiredMembersArePackedOutAfterTheCountdown) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{{"Ann Lee", 20}, {"Bob Ray", 30}, {"Cy Fox", 20}});
  const std::vector<uint8_t> users = board.usersBytes();
  std::vector<MemberRecord> before = {TempBoard::member(0, "Ann Lee", 0, 20, 10),
                                      TempBoard::member(1, "Bob Ray", 3),
                                      TempBoard::member(2, "Cy Fox", 0, 20, 0), TempBoard::member(1, "0", 8),
                                      TempBoard::member(2, "Left Over", 4)};
  // A mark that a failed run left behind goes with the purge too, and so
  // does a member named "0", the name the purge is given.
  before[4].setDeleteMark(1);
  // The board gets the records here, before the edits below turn the same vector into the expected
  // backup.
  board.writeRoster(before);
  Countdown countdown(board);
  countdown();

  // members.bak: the roster just before the removal, counted down and marked.
  before[0].setDeleteMark(1);
  // The expired records gain a mark and stay at 0 days, while the others lose a day, even "Left
  // Over", who is already marked: 4 becomes 3.
  before[1].setDaysLeft(2);
  before[2].setDeleteMark(1);
  before[3].setDaysLeft(7);
  before[4].setDaysLeft(3);
  std::vector<MemberRecord> backup = board.readRoster("members.bak");
  ASSERT_EQ(backup.size(), 5u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_TRUE(std::equal(backup[i].bytes().begin(), backup[i].bytes().end(), before[i].bytes().begin()))
        << i;
  std::vector<MemberRecord> roster = board.readRoster();
  ASSERT_EQ(roster.size(), 1u);
  // Bob's record was edited to 2 days above, so the surviving record must match the backup's copy
  // byte for byte.
  EXPECT_TRUE(std::equal(roster[0].bytes().begin(), roster[0].bytes().end(), before[1].bytes().begin()));

  // Only Ann's level went down; users.bak holds the file from before.
  std::vector<uint8_t> expectedUsers = users;
  // Records are 256 bytes long, so byte 133 falls in the first one, Ann's, and holds her level.
  expectedUsers[133] = 10;
  EXPECT_EQ(board.usersBytes(), expectedUsers);
  EXPECT_EQ(board.dir.readBytes("users.bak"), users);

  // Expiries are logged during the countdown and removals after it, both in roster order. Member
  // numbers are places before the pack: Cy stays member 3 although member 1 goes too.
  EXPECT_EQ(readLog(board),
            logLines({"membership of member 1, user 1 Ann Lee expired: level 20 -> 10",
                      "membership of member 3, user 3 Cy Fox expired: level kept",
                      "removed member 1, user 1 Ann Lee from the roster: expired",
                      "removed member 3, user 3 Cy Fox from the roster: expired",
                      "removed member 4, user 2 0 from the roster: named \"0\"",
                      "removed member 5, user 3 Left Over from the roster: marked for removal "
                      "by an earlier run"}));

  const Screen& s = countdown.fake.screen();
  // rowText takes the row first and then the columns, while attrAt takes the column first.
  EXPECT_EQ(rowText(s, 9, 15, 40), "Updating Member Days Left!");
  EXPECT_EQ(attrAt(s, 15, 9), attrOf(15, 1));
  EXPECT_EQ(rowText(s, 10, 15, 42), "Expired Members Deleted!    ");
  EXPECT_EQ(attrAt(s, 15, 10), attrOf(15, 1));
}

TEST(UpdateDaysLeft, WithNobodyExpiredNothingIsPackedAndOnlyChangedRecordsAreWritten) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{{"Ann Lee", 20}});
  board.writeRoster(
      {TempBoard::member(0, "Ann Lee", 9), TempBoard::member(0, "Old", -1), TempBoard::member(0, "Cy", 1)});
  // A pack would replace this text with the old roster, so finding it unchanged shows that none
  // ran.
  board.dir.write("members.bak", "an earlier backup");
  Countdown countdown(board);
  countdown.fake.console.gotoXY(15, 10);
  // The X's fill columns 15 to 44, so what is left of them shows how far the message reaches.
  countdown.fake.console.write(std::string(30, 'X'));
  countdown();

  std::vector<MemberRecord> roster = board.readRoster();
  ASSERT_EQ(roster.size(), 3u);
  EXPECT_EQ(roster[0].daysLeft(), 8);
  EXPECT_EQ(roster[1].daysLeft(), -1);
  EXPECT_EQ(roster[2].daysLeft(), 0);
  // Two writes for three records: "Old" stays at -1 and is not written back.
  EXPECT_EQ(countdown.fake.files.callCount(FileCall::Write, "members.dat"), 2);
  EXPECT_EQ(board.dir.read("members.bak"), "an earlier backup");
  EXPECT_FALSE(board.dir.exists("vossik.log"));
  EXPECT_FALSE(board.dir.exists("users.bak"));

  const Screen& s = countdown.fake.screen();
  EXPECT_EQ(rowText(s, 10, 15, 44), "Members Days Left Updated!  XX");
  EXPECT_EQ(attrAt(s, 15, 10), attrOf(15, 1));
  // Column 41 is the first blank after the 26 visible characters. It is overwritten, but in the
  // banner's yellow and not in the message's white.
  EXPECT_EQ(attrAt(s, 41, 10), attrOf(14, 1));

  // Cy, counted down to 0 today, expires on the next run.
  Countdown nextDay(board);
  nextDay();
  roster = board.readRoster();
  ASSERT_EQ(roster.size(), 2u);
  EXPECT_EQ(roster[0].daysLeft(), 7);
  EXPECT_EQ(roster[1].name(), "Old");
  EXPECT_EQ(nextDay.kind(2), NoticeKind::Expired);
}

// However many members expire, the host user file is opened once for their
// levels and flushed once, and members.dat once for the marks and the
// countdown, flushed once before the pack.
TEST(UpdateDaysLeft, EachFileIsOpenedAndFlushedOnceForItsStep) {
  TempBoard board;
  std::vector<UserSpec> users;
  std::vector<MemberRecord> roster;
  for (int i = 0; i < 6; ++i) {
    users.push_back({"User " + std::to_string(i), 20});
    // Users 0, 2 and 4 expire and drop to 10; the odd ones have 9 days and stay. Three expiries
    // would show up as extra opens if the files were opened per member.
    roster.push_back(TempBoard::member(i, "User " + std::to_string(i), i % 2 == 0 ? 0 : 9, 20, 10));
  }
  board.writeUsers(users);
  board.writeRoster(roster);
  Countdown countdown(board);
  countdown();
  ASSERT_EQ(board.readRoster().size(), 3u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(board.readUsers()[i].securityLevel(), i % 2 == 0 ? 10 : 20) << i;
  testing::FailingFiles& files = countdown.fake.files;
  // users.dat: its copy into users.bak, then the levels.
  EXPECT_EQ(files.callCount(FileCall::Open, "users.dat"), 2);
  EXPECT_EQ(files.callCount(FileCall::Sync, "users.dat"), 1);
  // members.dat: the load, the marks and the countdown, then the pack's read
  // and the roster it hands back.
  EXPECT_EQ(files.callCount(FileCall::Open, "members.dat"), 4);
  EXPECT_EQ(files.callCount(FileCall::Sync, "members.dat"), 1);
}

TEST(UpdateDaysLeft, AFailedLevelDropEndsTheRunWithEarlierMarksWritten) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{{"Ann Lee", 20}});
  // Ann's drop of 0 keeps her level, so she gets through. Gone points to index 5 in a file of one
  // user, so reading his record fails, and Cy stands behind him to show that the countdown was not
  // reached.
  std::vector<MemberRecord> before = {TempBoard::member(0, "Ann Lee", 0, 20, 0),
                                      TempBoard::member(5, "Gone", 0), TempBoard::member(0, "Cy", 4)};
  board.writeRoster(before);
  Countdown countdown(board);
  try {
    countdown();
    // Reached only if the countdown returns normally, which would mean the read error was
    // swallowed.
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDiskReadError);
    // The place gives the record index counted from 0, unlike the log, which counts members and
    // users from 1.
    EXPECT_EQ(e.place(), "read record 5 of bbs/mwork/users.dat");
  }
  // Ann's mark is written; nothing is counted down or packed.
  before[0].setDeleteMark(1);
  std::vector<uint8_t> expected;
  for (const MemberRecord& m : before) expected.insert(expected.end(), m.bytes().begin(), m.bytes().end());
  EXPECT_EQ(board.dir.readBytes("members.dat"), expected);
  EXPECT_FALSE(board.dir.exists("members.bak"));
  EXPECT_EQ(readLog(board), logLines({"membership of member 1, user 1 Ann Lee expired: level kept"}));
  // The first message is in the colours the banner left.
  const Screen& s = countdown.fake.screen();
  EXPECT_EQ(rowText(s, 9, 15, 40), "Updating Member Days Left!");
  // Still yellow here, whereas a completed run leaves this cell white, so the line changes colour
  // only after the point of failure.
  EXPECT_EQ(attrAt(s, 15, 9), attrOf(14, 1));
}

}  // namespace
}  // namespace vossik
