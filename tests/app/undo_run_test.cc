// Every changing command keeps an undo record, and `vossik --undo` puts the
// board back byte for byte; the undo and history runs; a failed run ends its
// log with what it did, and a day whose notices cannot be written changes
// nothing.
#include "app/undo_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/program.h"
#include "board/log_phrases.h"
#include "platform/platform.h"
#include "platform/run_error.h"
#include "support/crash_files.h"
#include "support/fake_platform.h"
#include "support/temp_board.h"
#include "support/undo_steps.h"

namespace vossik {
namespace {

using testing::allFiles;
using testing::boardFiles;
using testing::FakePlatform;
using testing::FileCall;
using testing::putInPlace;
using testing::TempBoard;
using testing::UserSpec;

const char kRatios[] =
    "Low: 10\r\nHigh:100\r\nMode:M\r\nRCPM:10\r\nLCPM:30\r\nRFR: 5\r\nLFR: 20\r\nAdj: 5\r\nKind:FILES\r\n";

// A board with a day of everything: Ann at her first warning, Fay at her
// second (with a notice file the board has not shown, ending in a Ctrl-Z),
// Bob and Cy expiring (Bob drops to 10, Cy keeps 30 and is enrolled again),
// Dee new at level 20, a member whose user left, and users whose ratios
// move their levels.
void makeBoard(const TempBoard& board) {
  board.writeUsers(std::vector<UserSpec>{{"Ann Lee", 20, 40, 0, 0, 0, 0, 1},
                                         {"Bob Ray", 20, 5, 0, 0, 0, 0, 9},
                                         {"Cy Fox", 30},
                                         {"Dee Dawn", 20},
                                         {"Eve Oak", 10, 200},
                                         {"Fay Elm", 20, 3, 0, 0, 0, 0, 2}});
  board.writeRoster({TempBoard::member(0, "Ann Lee", 7), TempBoard::member(1, "Bob Ray", 0, 20, 10),
                     TempBoard::member(2, "Cy Fox", 0, 30, 0), TempBoard::member(5, "Fay Elm", 2),
                     TempBoard::member(4, "Gone Away", 12), TempBoard::member(3, "Fay Elm", 9)});
  board.writeRoster({TempBoard::member(0, "Old One", 3)}, "members.bak");
  board.dir.write("users.bak", "an earlier run's copy");
  board.dir.write("ratios.cfg", kRatios);
  board.dir.write("bbs/display/6.ANS", "an earlier notice\r\n\x1A");
  board.dir.write("bbs/display/6.BBS", "an earlier plain notice\r\n");
}

int undo(const TempBoard& board, std::string* output = nullptr, bool dryRun = false) {
  FakePlatform fake(board.root());
  fake.clock.time.hour = 11;
  std::string out;
  const int code = runUndo(fake.platform, dryRun, out);
  if (output) *output = out + fake.standardError;
  return code;
}

TEST(UndoRun, EveryChangingCommandThenTheUndoLeavesEveryFileAsItWas) {
  struct Case {
    const char* label;
    std::string parameter;
    std::string keys;
    std::function<void(const TempBoard&)> setUp;
  };
  const std::vector<Case> cases = {
      {"the daily event", "", "", nullptr},
      {"/1", "/1", "", nullptr},
      {"/1 without a roster", "/1", "",
       [](const TempBoard& b) { std::filesystem::remove(b.dir.file("members.dat")); }},
      {"/2", "/2", "", nullptr},
      {"/3, two edits and a delete", "/3", "E99\r+E-1\r+DYQ", nullptr},
      {"/4", "/4", "", nullptr},
      {"/5", "/5", "", nullptr},
      {"/5 with VERIFY, no Ratios.dat yet", "/5", "",
       [](const TempBoard& b) { b.dir.write("ratios.cfg", std::string(kRatios) + "VERIFY\r\n"); }},
      {"/5 with VERIFY", "/5", "",
       [](const TempBoard& b) {
         b.dir.write("ratios.cfg", std::string(kRatios) + "VERIFY\r\n");
         b.dir.write("Ratios.dat", std::string(54 * 6, '\0'));
       }},
      {"/6, two changes", "/6", "y20\r21\ryy21\r22\ryn", nullptr},
      {"/7", "/7", "y", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempBoard board;
    makeBoard(board);
    if (c.setUp) c.setUp(board);
    const std::map<std::string, std::string> before = boardFiles(board.root());
    {
      FakePlatform fake(board.root());
      fake.keyboard.type(c.keys);
      ASSERT_EQ(runProgram(fake.platform, c.parameter), 0);
    }
    ASSERT_NE(boardFiles(board.root()), before);
    std::string output;
    ASSERT_EQ(undo(board, &output), 0) << output;
    EXPECT_EQ(boardFiles(board.root()), before) << output;
    EXPECT_EQ(undo(board, &output), kNothingToUndo) << output;
  }
}

TEST(UndoRun, TwoRunsTwoUndosAndTheirLog) {
  TempBoard board;
  makeBoard(board);
  const std::map<std::string, std::string> before = boardFiles(board.root());
  for (const char* parameter : {"", "/5"}) {
    FakePlatform fake(board.root());
    ASSERT_EQ(runProgram(fake.platform, parameter), 0);
  }
  std::string first, second;
  EXPECT_EQ(undo(board, &first), 0);
  EXPECT_EQ(undo(board, &second), 0);
  EXPECT_EQ(boardFiles(board.root()), before);
  EXPECT_TRUE(
      first.ends_with("2026-12-22 11:30 undo put members.bak back as it was before the run\n"
                      "2026-12-22 11:30 undo summary: undid /5 of 2026-12-22 09:30: 2 users restored, 0 "
                      "fields left as the board changed them, 3 files put back, 4 notice files taken "
                      "back\n"))
      << first;
  // Each line is in the log too, under the command "undo".
  const std::string log = board.dir.read("vossik.log");
  EXPECT_NE(log.find(first), std::string::npos);
  EXPECT_NE(log.find(second), std::string::npos);

  // The history: both undone, newest first.
  FakePlatform fake(board.root());
  std::string history;
  EXPECT_EQ(runHistory(fake.platform, history), 0);
  EXPECT_TRUE(
      history.starts_with("     2  2026-12-22 09:30  /5     undone 2026-12-22 11:30\n"
                          "        /5 summary: 6 users checked, 2 raised, 0 lowered, 1 removed from the "
                          "roster, 4 notice files\n"))
      << history;
}

TEST(UndoRun, ADryRunSaysWhatItWouldPutBackAndChangesNothing) {
  TempBoard board;
  makeBoard(board);
  {
    FakePlatform fake(board.root());
    ASSERT_EQ(runProgram(fake.platform, "/7"), 255);  // no key: nothing reset
    fake.keyboard.type("y");
  }
  {
    FakePlatform fake(board.root());
    fake.keyboard.type("y");
    ASSERT_EQ(runProgram(fake.platform, "/7"), 0);
  }
  const std::string log = board.dir.read("vossik.log");
  const std::map<std::string, std::string> after = boardFiles(board.root());
  std::string output;
  EXPECT_EQ(undo(board, &output, true), 0);
  EXPECT_TRUE(
      output.starts_with("Dry run: nothing was changed.\n2026-12-22 11:30 undo put back user 1 Ann Lee: "
                         "calls 40, messages 1\n"))
      << output;
  EXPECT_EQ(boardFiles(board.root()), after);
  EXPECT_EQ(board.dir.read("vossik.log"), log);
  std::string real;
  EXPECT_EQ(undo(board, &real), 0);
  EXPECT_EQ("Dry run: nothing was changed.\n" + real, output);
}

TEST(UndoRun, RefusalsAndNothingToUndoSayWhyAndChangeNothing) {
  TempBoard board;
  makeBoard(board);
  std::string output;
  EXPECT_EQ(undo(board, &output), kNothingToUndo);
  EXPECT_EQ(output, "2026-12-22 11:30 undo summary: nothing to undo\n");
  {
    FakePlatform fake(board.root());
    ASSERT_EQ(runProgram(fake.platform, "/5"), 0);
  }
  std::string record = board.dir.read("undo/000001.rec");
  record[20] = static_cast<char>(record[20] ^ 4);
  board.dir.write("undo/000001.rec", record);
  const std::map<std::string, std::string> after = boardFiles(board.root());
  EXPECT_EQ(undo(board, &output), kUndoRefused);
  EXPECT_EQ(
      output,
      "2026-12-22 11:30 undo summary: refused, nothing changed: undo/000001.rec is damaged at byte 0: an "
      "entry does not match its check value\n"
      "vossik: undo refused: undo/000001.rec is damaged at byte 0: an entry does not match its check "
      "value\n");
  EXPECT_EQ(boardFiles(board.root()), after);
}

// The display directory missing: the day ends at its first notice, before
// any level, mark or day changes, and the next good run is the run an
// untouched copy would have had.
TEST(UndoRun, ADayWhoseNoticesCannotBeWrittenChangesNothing) {
  TempBoard board, untouched;
  makeBoard(board);
  makeBoard(untouched);
  std::filesystem::rename(board.dir.file("bbs/display"), board.dir.file("bbs/shown"));
  const std::map<std::string, std::string> before = boardFiles(board.root());
  {
    FakePlatform fake(board.root());
    EXPECT_EQ(runProgram(fake.platform, ""), kPathNotFound);
    EXPECT_EQ(
        fake.afterTranscript,
        "daily summary: ended by run-time error 3 (path not found) at open bbs/display/1.ANS; done: 0 "
        "counted "
        "down, 0 first warnings, 0 second warnings, 0 expired (0 levels dropped), 0 removed, 0 enrolled, 0 "
        "notice files\n");
  }
  EXPECT_EQ(boardFiles(board.root()), before);
  const std::string log = board.dir.read("vossik.log");
  EXPECT_EQ(
      log,
      "2026-12-22 09:30 daily run-time error 3 at open bbs/display/1.ANS\n"
      "2026-12-22 09:30 daily summary: ended by run-time error 3 (path not found) at open bbs/display/1.ANS; "
      "done: 0 counted down, 0 first warnings, 0 second warnings, 0 expired (0 levels dropped), 0 removed, 0 "
      "enrolled, 0 notice files\n");

  // Mended, the next run is the untouched board's, and says nothing of an
  // earlier run today: nobody was counted down.
  std::filesystem::rename(board.dir.file("bbs/shown"), board.dir.file("bbs/display"));
  for (const TempBoard* b : {&board, &untouched}) {
    FakePlatform fake(b->root());
    EXPECT_EQ(runProgram(fake.platform, ""), 0);
  }
  EXPECT_EQ(boardFiles(board.root()), boardFiles(untouched.root()));
  EXPECT_EQ(board.dir.read("vossik.log").substr(log.size()), untouched.dir.read("vossik.log"));
}

// A notice that fails after others were written: those are taken back.
TEST(UndoRun, NoticesWrittenBeforeAFailedOneAreTakenBack) {
  TempBoard board;
  makeBoard(board);
  const std::map<std::string, std::string> before = boardFiles(board.root());
  FakePlatform fake(board.root());
  // Its first open is the look at its end, before anything is written.
  fake.files.failOn(FileCall::Open, "6.BBS", kAccessDenied, 1);
  EXPECT_EQ(runProgram(fake.platform, ""), kAccessDenied);
  EXPECT_EQ(boardFiles(board.root()), before);
  // Also when the look fails: nothing is written then.
  FakePlatform again(board.root());
  again.files.failOn(FileCall::Open, "6.BBS", kAccessDenied);
  EXPECT_EQ(runProgram(again.platform, ""), kAccessDenied);
  EXPECT_EQ(boardFiles(board.root()), before);
}

// A day that counted members down and then failed counts as a run of the
// day: the next one says that it counts them down again.
TEST(UndoRun, ADayThatFailedAfterItsCountdownCountsAsRunToday) {
  TempBoard board;
  makeBoard(board);
  {
    FakePlatform fake(board.root());
    fake.files.failOn(FileCall::Exchange, "members.dat", kDiskWriteError);
    EXPECT_EQ(runProgram(fake.platform, ""), kDiskWriteError);
    EXPECT_NE(
        fake.afterTranscript.find("; done: 4 counted down, 1 first warning, 1 second warning, 2 expired (1 "
                                  "level dropped), 0 removed, 0 enrolled, 4 notice files\n"),
        std::string::npos)
        << fake.afterTranscript;
  }
  FakePlatform fake(board.root());
  EXPECT_EQ(runProgram(fake.platform, ""), 0);
  EXPECT_NE(fake.afterTranscript.find(dailyAgainLine("09:30")), std::string::npos) << fake.afterTranscript;
}

// "/5" whose notices cannot be written keeps its levels, and its summary
// names the users who were not told.
TEST(UndoRun, ARatioCheckWhoseNoticesFailNamesTheUsersNotTold) {
  TempBoard board;
  makeBoard(board);
  std::filesystem::rename(board.dir.file("bbs/display"), board.dir.file("bbs/shown"));
  FakePlatform fake(board.root());
  EXPECT_EQ(runProgram(fake.platform, "/5"), kPathNotFound);
  EXPECT_EQ(board.readUsers()[1].securityLevel(), 25);
  EXPECT_NE(
      fake.afterTranscript.find("; done: 6 users checked, 2 raised, 0 lowered, 0 removed from the roster, 0 "
                                "notice files; notices not written for user 2 Bob Ray, user 6 Fay Elm\n"),
      std::string::npos)
      << fake.afterTranscript;
}

// Every state a power cut can leave during a real run, and during its undo,
// is put back as before the run by `vossik --undo` (run again, for the undo).
TEST(UndoRun, EveryCutOfARunOrOfItsUndoIsUndone) {
  for (const char* parameter : {"", "/5"}) {
    for (const bool cutTheUndo : {false, true}) {
      SCOPED_TRACE(std::string(parameter) + (cutTheUndo ? ", its undo cut" : ", the run cut"));
      TempBoard board;
      makeBoard(board);
      const std::map<std::string, std::string> before = boardFiles(board.root());
      const std::map<std::string, std::string> start = allFiles(board.root());
      FakePlatform fake(board.root());
      testing::CrashStateFiles crash(fake.files, board.root());
      Platform platform{fake.console, fake.printer, fake.speaker, fake.clock, crash, {}, {}, ""};
      std::map<std::string, std::string> base = start;
      if (cutTheUndo) {
        ASSERT_EQ(runProgram(fake.platform, parameter), 0);
        base = allFiles(board.root());
        std::string output;
        ASSERT_EQ(runUndo(platform, false, output), 0) << output;
      } else {
        ASSERT_EQ(runProgram(platform, parameter), 0);
      }
      const std::vector<testing::CrashStateFiles::State> states = crash.crashStates(1);
      ASSERT_GT(states.size(), 20u);
      for (const testing::CrashStateFiles::State& state : states) {
        const std::string cut = crash.journal()[state.operations - 1] + " (" + state.variant + ")";
        putInPlace(board.root(), base, state.files);
        std::string output;
        const int code = undo(board, &output);
        EXPECT_TRUE(code == 0 || code == kNothingToUndo) << cut << ": " << output;
        EXPECT_EQ(boardFiles(board.root()), before) << cut << ": " << output;
      }
    }
  }
}

}  // namespace
}  // namespace vossik
