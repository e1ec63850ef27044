/*
 * Runs the daily membership event through runProgram with an empty parameter on a scratch board,
 * then compares the roster, host levels, notices, log and screen it leaves. A test fills a
 * TempBoard, builds a FakePlatform on its root, runs, and reads the files back, so the board's
 * directory is the state that passes from one run to the next. Small helpers turn rosters and
 * notice texts into strings that can be compared whole. The last test records one run's file
 * operations, rebuilds the directory as a power cut could have left it, and runs the next day's
 * event on the result.
 */
#include "app/daily_event.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "board/notice_templates.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/board_cuts.h"
#include "support/crash_files.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"
#include "util/date_time_text.h"

namespace vossik {
namespace {

using testing::attrAt;
using testing::FakePlatform;
using testing::FileCall;
using testing::rowText;
using testing::TempBoard;
using testing::UserSpec;

// Builds the expected notice with the program's own template builder, so a change of the wording
// needs no edit here. Date and time come from the fake clock at the moment of the call: set the
// clock first. Slots 1 and 2 are the .ANS and .BBS of the first warning, 3 and 4 those of the
// second.
std::string templateText(const FakePlatform& fake, int slot) {
  TemplateValues values{dateText(fake.clock.time), timeText(fake.clock.time), "7", "2"};
  std::string text;
  // Notices have DOS line ends, the last line included, and the files are compared byte by byte.
  for (const std::string& line : buildDefaultTemplate(values, false, slot)) text += line + "\r\n";
  return text;
}

// Gives one "name days" string for a record, such as "Ann Lee 6", in roster order. Comparing the
// whole vector therefore checks order and count as well as the days.
std::vector<std::string> names(const std::vector<MemberRecord>& roster) {
  std::vector<std::string> result;
  for (const MemberRecord& m : roster) result.push_back(m.name() + " " + std::to_string(m.daysLeft()));
  return result;
}

// Warnings at 7 and 2 days; groups 20 (30 days, drop to 10), 30 (90, drop to 0).
TEST(DailyEvent, CountsDownWarnsExpiresWritesNoticesThenEnrols) {
  // The first argument of TempBoard::member is the user's index from 0, while log and notice files
  // count users from 1: Fay Elm has index 5 and is user 6.
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{
      {"Ann Lee", 20}, {"Bob Ray", 20}, {"Cy Fox", 30}, {"Dee Dawn", 20}, {"Eve Oak", 10}, {"Fay Elm", 20}});
  // Ann and Fay stand exactly on the two warning days, 7 and 2. Bob and Cy are at 0 and expire;
  // they differ in the last argument, the level to drop to, where 0 keeps the level as it is.
  board.writeRoster({TempBoard::member(0, "Ann Lee", 7), TempBoard::member(1, "Bob Ray", 0, 20, 10),
                     TempBoard::member(2, "Cy Fox", 0, 30, 0), TempBoard::member(5, "Fay Elm", 2)});
  FakePlatform fake(board.root());
  ASSERT_EQ(runProgram(fake.platform, ""), 0);

  // Bob dropped to 10, which has no group; Cy kept 30 and is enrolled anew.
  std::vector<MemberRecord> roster = board.readRoster();
  // Survivors keep their order and new members follow in user order. New members start with their
  // group's full days, 90 and 30, and lose none on the day they are enrolled. The parentheses
  // around the vector are needed because the macro would split its arguments at the commas inside
  // the braces.
  EXPECT_EQ(names(roster), (std::vector<std::string>{"Ann Lee 6", "Fay Elm 1", "Cy Fox 90", "Dee Dawn 30"}));
  // Index 1 is Bob, whose level fell from 20 to 10; index 2 below is Cy, whose level stayed.
  EXPECT_EQ(board.readUsers()[1].securityLevel(), 10);
  EXPECT_EQ(board.readUsers()[2].securityLevel(), 30);
  EXPECT_EQ(board.dir.read("bbs/display/1.ANS"), templateText(fake, 1));
  EXPECT_EQ(board.dir.read("bbs/display/1.BBS"), templateText(fake, 2));
  // The file is named after the user number, not the place in the roster: Fay is member 4 but user
  // 6, so 4.ANS must not appear.
  EXPECT_EQ(board.dir.read("bbs/display/6.ANS"), templateText(fake, 3));
  EXPECT_EQ(board.dir.read("bbs/display/6.BBS"), templateText(fake, 4));
  for (const char* none : {"2.ANS", "3.ANS", "4.ANS"})
    EXPECT_FALSE(board.dir.exists(std::string("bbs/display/") + none));
  // Each warning is logged once its two files are written.
  EXPECT_EQ(board.dir.read("vossik.log"),
            "2026-12-22 09:30 daily membership of member 2, user 2 Bob Ray expired: level 20 -> 10\n"
            "2026-12-22 09:30 daily membership of member 3, user 3 Cy Fox expired: level kept\n"
            "2026-12-22 09:30 daily removed member 2, user 2 Bob Ray from the roster: expired\n"
            "2026-12-22 09:30 daily removed member 3, user 3 Cy Fox from the roster: expired\n"
            "2026-12-22 09:30 daily first warning for member 1, user 1 Ann Lee (7 days left), notice files "
            "1.ANS and 1.BBS\n"
            "2026-12-22 09:30 daily second warning for member 4, user 6 Fay Elm (2 days left), notice files "
            "6.ANS and 6.BBS\n"
            "2026-12-22 09:30 daily enrolled user 3 Cy Fox as member 3 (level 30, 90 days)\n"
            "2026-12-22 09:30 daily enrolled user 4 Dee Dawn as member 4 (level 20, 30 days)\n"
            "2026-12-22 09:30 daily summary: 2 counted down, 1 first warning, 1 second warning, 2 expired (1 "
            "level dropped), 2 removed, 2 enrolled, 4 notice files\n");
  // Without a terminal the summary follows the transcript.
  EXPECT_EQ(fake.afterTranscript,
            "daily summary: 2 counted down, 1 first warning, 1 second warning, 2 expired (1 level dropped), "
            "2 removed, 2 "
            "enrolled, 4 notice files\n");

  // The progress area just before the closing clear.
  const Screen& box = fake.sink.beforeClears.back();
  EXPECT_EQ(rowText(box, 9, 15, 40), "Updating Member Days Left!");
  // rowText keeps trailing blanks, so the expected text must fill the range exactly: columns 15 to
  // 41 are 27 cells, 24 for the words and 3 blanks.
  EXPECT_EQ(rowText(box, 10, 15, 41), "Expired Members Deleted!   ");
  EXPECT_EQ(rowText(box, 11, 15, 46), "Creating File: BBS\\DISPLAY\\6.ANS");
  EXPECT_EQ(rowText(box, 13, 15, 49), "New Members Check Complete         ");
  EXPECT_EQ(rowText(box, 14, 15, 44), "New Members Have Been Added!  ");
  // Background 1 is blue and foreground F is bright white.
  EXPECT_EQ(attrAt(box, 15, 14), 0x1F);

  const Screen& end = fake.screen();
  EXPECT_EQ(end.cursorColumn(), 1);
  EXPECT_EQ(end.cursorRow(), 3);
  // ASSERT stops at the first wrong cell; EXPECT would report a failure for each cell of the
  // screen.
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column)
      ASSERT_EQ(end.cell(column, row), (Cell{' ', 0x0F})) << column << "," << row;
}

TEST(DailyEvent, WhenEveryMemberExpiresTheEmptyRosterIsFilledAgain) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{{"Cy Fox", 30}, {"Ann Lee", 20}});
  // Both members are at 0, so nobody survives and the enrolment starts from no records. Cy keeps
  // level 30 and comes back with 90 days; Ann falls to 10, which has no group, and stays out.
  board.writeRoster({TempBoard::member(0, "Cy Fox", 0, 30, 0), TempBoard::member(1, "Ann Lee", 0, 20, 10)});
  FakePlatform fake(board.root());
  ASSERT_EQ(runProgram(fake.platform, ""), 0);
  EXPECT_EQ(names(board.readRoster()), std::vector<std::string>{"Cy Fox 90"});
  // The backup still holds the two members the roster had before the run.
  EXPECT_EQ(board.readRoster("members.bak").size(), 2u);
}

TEST(DailyEvent, ASecondEventOnOneDateSaysSoAndCountsDownAgain) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{{"Ann Lee", 20}});
  board.writeRoster({TempBoard::member(0, "Ann Lee", 10)});
  // Each run gets a platform of its own, as two starts of the program would; what the second knows
  // of the first it has to find in the board's directory.
  FakePlatform first(board.root());
  ASSERT_EQ(runProgram(first.platform, ""), 0);
  EXPECT_EQ(first.afterTranscript.find("already ran"), std::string::npos);
  FakePlatform second(board.root());
  // The date stays the same and the time moves from 09:30 to 09:45, so the message can be seen to
  // name the first run's time and the log line the second's.
  second.clock.time.minute = 45;
  ASSERT_EQ(runProgram(second.platform, ""), 0);
  // Two events take two days, 10 to 8, although the date did not change.
  EXPECT_EQ(board.readRoster()[0].daysLeft(), 8);
  // The line end belongs to the string, so both the output and the log must end the message right
  // there.
  const std::string again = "the daily event already ran today at 09:30; members were counted down again\n";
  EXPECT_EQ(second.afterTranscript.substr(0, again.size()), again);
  const std::string log = board.dir.read("vossik.log");
  EXPECT_NE(log.find("2026-12-22 09:45 daily " + again), std::string::npos) << log;
}

// The daily work does not depend on the program's own extras: without
// users.bak, or on a file system that has no locks, the day counts down,
// expires, writes its notices and enrols exactly as it does otherwise, and
// says once, in the log and on standard error, what it went without.
TEST(DailyEvent, WithoutUsersBakOrTheLockTheDayRunsAsUsualAndWarnsOnce) {
  // Fills the reference board and the boards of the cases alike. The files are later compared byte
  // for byte, so a difference here would show up as a false failure.
  auto setUp = [](TempBoard& board) {
    board.writeUsers(std::vector<UserSpec>{{"Ann Lee", 20},
                                           {"Bob Ray", 20},
                                           {"Cy Fox", 30},
                                           {"Dee Dawn", 20},
                                           {"Eve Oak", 10},
                                           {"Fay Elm", 20}});
    board.writeRoster({TempBoard::member(0, "Ann Lee", 7), TempBoard::member(1, "Bob Ray", 0, 20, 10),
                       TempBoard::member(2, "Cy Fox", 0, 30, 0), TempBoard::member(3, "Dee Dawn", 0, 20, 10),
                       TempBoard::member(5, "Fay Elm", 2)});
  };
  TempBoard usual;
  setUp(usual);
  FakePlatform usualRun(usual.root());
  ASSERT_EQ(runProgram(usualRun.platform, ""), 0);
  // The reference run must be without warnings, or the comparison of the logs below would prove
  // nothing.
  ASSERT_EQ(usualRun.standardError, "");

  struct Case {
    const char* label;
    // Called after the board is filled and before the run. It gets both objects because one case
    // changes the directory and the others make a file call fail.
    std::function<void(TempBoard&, FakePlatform&)> spoil;
    // The bare text, without prefix or line end: standard error puts "Vossik: warning: " before
    // it, the log its time stamp and "daily warning: ".
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"users.bak is a directory",
       [](TempBoard& board, FakePlatform&) { board.dir.makeDirectory("users.bak/old"); },
       "users.bak not made, the run goes on without it: Runtime error 5 at copy bbs/mwork/users.dat to "
       "users.bak."},
      {"users.bak cannot be written",
       [](TempBoard&, FakePlatform& fake) {
         fake.files.failOn(FileCall::Write, "users.bak", kDiskWriteError, 0, true);
       },
       "users.bak not made, the run goes on without it: Runtime error 101 at copy bbs/mwork/users.dat to "
       "users.bak."},
      {"the file system has no locks",
       [](TempBoard&, FakePlatform& fake) {
         fake.files.failOn(FileCall::Lock, "members.cfg", kLockUnsupported, 0, true);
       },
       "members.cfg cannot be locked on this file system, the run goes on unlocked"},
  };
  for (const Case& c : cases) {
    TempBoard board;
    setUp(board);
    FakePlatform fake(board.root());
    c.spoil(board, fake);
    ASSERT_EQ(runProgram(fake.platform, ""), 0) << c.label;
    // Equality, not a search, so a repeated warning or a second message fails too.
    EXPECT_EQ(fake.standardError, "Vossik: warning: " + c.warning + "\n") << c.label;
    // users.bak is left out, being the file that two of the cases spoil; members.bak is in, so the
    // roster's own backup has to be made as usual.
    for (const char* file : {"members.dat", "members.bak", "bbs/mwork/users.dat", "bbs/display/1.ANS",
                             "bbs/display/1.BBS", "bbs/display/6.ANS", "bbs/display/6.BBS"})
      EXPECT_EQ(board.dir.read(file), usual.dir.read(file)) << c.label << ": " << file;
    // The log is the usual one with the warning among its lines.
    const std::string warningLine = "2026-12-22 09:30 daily warning: " + c.warning + "\n";
    std::string log = board.dir.read("vossik.log");
    size_t at = log.find(warningLine);
    ASSERT_NE(at, std::string::npos) << c.label << ": " << log;
    // Cutting out the one warning line must give the reference log exactly. The warning may stand
    // anywhere, but a second copy would remain and fail. Both runs have the same fake time, so the
    // stamps agree.
    EXPECT_EQ(log.erase(at, warningLine.size()), usual.dir.read("vossik.log")) << c.label;
  }
}

// The members of a roster file's records, by name.
std::map<std::string, MemberRecord> membersByName(const std::string& roster) {
  std::map<std::string, MemberRecord> members;
  // The division drops an incomplete record at the end; a caller that cares has to check the size
  // itself.
  for (size_t i = 0; i < roster.size() / kMemberRecordSize; ++i) {
    MemberRecord member = testing::memberRecordAt(roster, i);
    // emplace keeps the first of two records with one name, so a double member makes the map
    // smaller than the file's record count. The check after the rerun relies on that.
    members.emplace(member.name(), member);
  }
  return members;
}

// A power cut at any moment of the daily event leaves every file whole and
// the roster present; a member marked or gone has had his level dropped; a
// member counted down past his warning has its notice; and the next day's
// event, run on what the cut left, finishes the work: the expired gone with
// their levels dropped, every warning written once or, at worst, twice.
TEST(DailyEvent, EveryCutLeavesWholeFilesThatTheNextDayFinishes) {
  using testing::BoardCuts;
  using testing::CrashStateFiles;
  using testing::hostLevelAt;
  using testing::TempDir;
  // The whole scenario runs twice, once with the exchange of two files available and once with it
  // refused, since the steps that a cut can separate differ.
  for (bool exchange : {true, false}) {
    const std::string variant = exchange ? "exchange" : "renames";
    TempBoard board;
    board.writeUsers(std::vector<UserSpec>{{"Ann Lee", 20},
                                           {"Bob Ray", 20},
                                           {"Cy Fox", 30},
                                           {"Dee Dawn", 20},
                                           {"Eve Oak", 20},
                                           {"Fay Elm", 20},
                                           {"Gus Hill", 10}});
    // A member already marked for deletion before the run, with days left. He must be gone after
    // the rerun, and his level 10 has no group that would enrol him again.
    MemberRecord leftOver = TempBoard::member(6, "Gus Hill", 5, 10);
    leftOver.setDeleteMark(1);
    board.writeRoster({TempBoard::member(0, "Ann Lee", 7), TempBoard::member(1, "Bob Ray", 0, 20, 10),
                       TempBoard::member(2, "Cy Fox", 0, 30, 0), TempBoard::member(3, "Dee Dawn", 2),
                       TempBoard::member(4, "Eve Oak", 30), leftOver});
    // Built once the board is filled and before the run, and told by runDone when the run is over,
    // so that it has seen the board on both sides of the event. Keep this order.
    BoardCuts versions(board);

    FakePlatform fake(board.root());
    CrashStateFiles crash(fake.files, board.root());
    if (!exchange) crash.refuseExchange();
    // The recorder takes the place of the plain file layer and passes calls on to it; the other
    // parts are the fake's own, so fake must outlive this platform.
    Platform platform{fake.console, fake.printer, fake.speaker, fake.clock, crash, {}, {}, ""};
    ASSERT_EQ(runProgram(platform, ""), 0) << variant;
    // Index 1 is Bob. If the uncut run had not dropped his level, the checks on the cut states
    // would mean little.
    ASSERT_EQ(hostLevelAt(board.dir.read("bbs/mwork/users.dat"), 1), 10);
    versions.runDone(board);
    // The next day, when the event runs again on each state.
    FakePlatform nextDay(board.root());
    // This platform is never run; it lends its date to the expected texts and to the clocks of the
    // reruns. The day after Tuesday the 22nd is weekday 3.
    nextDay.clock.time.day = 23;
    nextDay.clock.time.weekday = 3;
    // The warnings: each member's two files, each with its day's text.
    struct Notice {
      const char* member;
      int warnedDays;  // today's days left, which the warning is for
      const char* file;
      // Template slot for templateText, matching the file: odd for .ANS, even for .BBS.
      int slot;
    };
    const std::vector<Notice> notices = {{"Ann Lee", 7, "1.ANS", 1},
                                         {"Ann Lee", 7, "1.BBS", 2},
                                         {"Dee Dawn", 2, "4.ANS", 3},
                                         {"Dee Dawn", 2, "4.BBS", 4}};

    const std::vector<CrashStateFiles::State> states = crash.crashStates();
    // Guards the loop below, which would pass without checking anything if no states were
    // recorded.
    EXPECT_GT(states.size(), 50u) << variant;
    for (const CrashStateFiles::State& state : states) {
      // operations counts the steps done before the cut, so the last one done is at operations -
      // 1. The label tells in a failure message which cut to look at.
      const std::string cut =
          variant + ", after " + crash.journal()[state.operations - 1] + ", " + state.variant;
      const bool present = versions.expectWhole(crash, state, exchange, cut);
      const std::optional<std::string> roster = crash.contentIn(state, "members.dat");
      const std::optional<std::string> users = crash.contentIn(state, "bbs/mwork/users.dat");
      for (const Notice& n : notices) {
        const std::optional<std::string> text = crash.contentIn(state, std::string("bbs/display/") + n.file);
        // A notice may be missing, empty or complete, but never hold part of its text.
        EXPECT_TRUE(!text || text->empty() || text == templateText(fake, n.slot)) << cut << ": " << n.file;
      }
      if (present) {
        const std::map<std::string, MemberRecord> members = membersByName(*roster);
        // Bob's level is down before his mark can be on the disk.
        if (!testing::holdsMember(*roster, "Bob Ray")) {
          EXPECT_EQ(hostLevelAt(*users, 1), 10) << cut;
        }
        // A warning is on the disk before its member's day is counted down.
        for (const Notice& n : notices) {
          auto member = members.find(n.member);
          // A member still at the warned number has not been counted down, so his notice may not
          // be there yet. Ann at 7 is skipped; Ann at 6 must have both files complete.
          if (member == members.end() || member->second.daysLeft() == n.warnedDays) continue;
          EXPECT_EQ(crash.contentIn(state, std::string("bbs/display/") + n.file), templateText(fake, n.slot))
              << cut << ": " << n.file;
        }
      }
      // Without members.dat the sysop renames m.dat back first.
      if (!present || crash.contentIn(state, "m.dat")) continue;

      // Each state is rebuilt in a fresh directory and the event runs there with the ordinary fake
      // files, so one rerun cannot touch another's.
      TempDir again;
      crash.materialize(state, again.path());
      FakePlatform rerun(again.path());
      rerun.clock.time = nextDay.clock.time;
      ASSERT_EQ(runProgram(rerun.platform, ""), 0) << cut;
      const std::string after = again.read("members.dat");
      EXPECT_TRUE(after.size() % kMemberRecordSize == 0) << cut;
      const std::map<std::string, MemberRecord> members = membersByName(after);
      EXPECT_EQ(members.size() * kMemberRecordSize, after.size()) << cut << ": a member twice";
      std::set<std::string> names;
      for (const auto& [name, member] : members) names.insert(name);
      // Bob and the marked Gus are gone. Cy is back by a new enrolment, and Fay, who was not in
      // the roster at first, has been enrolled.
      EXPECT_EQ(names, (std::set<std::string>{"Ann Lee", "Cy Fox", "Dee Dawn", "Eve Oak", "Fay Elm"})) << cut;
      EXPECT_EQ(hostLevelAt(again.read("bbs/mwork/users.dat"), 1), 10) << cut;
      EXPECT_EQ(hostLevelAt(again.read("bbs/mwork/users.dat"), 2), 30) << cut;
      // Two days counted down, or one where the cut lost the first: never
      // a day too many.
      const std::map<std::string, std::set<int>> days = {
          {"Ann Lee", {5, 6}}, {"Dee Dawn", {0, 1}}, {"Eve Oak", {28, 29}}, {"Fay Elm", {29, 30}}};
      // Ann's 7 becomes 5, or 6 if the first day's count was lost. Fay goes from 30 to 29 if the
      // first day enrolled her and has 30 if the second did. Dee may stand at 0 and still be a
      // member, because a member expires at the event that finds him at 0.
      for (const auto& [name, allowed] : days)
        if (members.count(name) != 0) {
          EXPECT_EQ(allowed.count(members.at(name).daysLeft()), 1u) << cut << ": " << name;
        }
      for (const Notice& n : notices) {
        const std::string first = templateText(fake, n.slot), second = templateText(nextDay, n.slot);
        const std::string text = again.read(std::string("bbs/display/") + n.file);
        // The first text alone means the count was saved too. The second alone means the cut lost
        // the first notice. Both in a row mean the notice was saved but the count was not, so the
        // member was warned again and the new text was appended.
        EXPECT_TRUE(text == first || text == second || text == first + second) << cut << ": " << n.file;
      }
    }
  }
}

}  // namespace
}  // namespace vossik
