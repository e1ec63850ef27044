// Undo records end to end in-process: a run's steps recorded by the journal
// (as the commands record them), then undone, on a scratch board.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/roster_file.h"
#include "board/undo_apply.h"
#include "board/undo_history.h"
#include "board/undo_journal.h"
#include "platform/dry_run_files.h"
#include "platform/run_error.h"
#include "support/crash_files.h"
#include "support/fake_platform.h"
#include "support/temp_board.h"
#include "support/undo_steps.h"

namespace vossik {
namespace {

using testing::allFiles;
using testing::appendMembers;
using testing::boardFiles;
using testing::changeRoster;
using testing::changeUsers;
using testing::FailingFiles;
using testing::FakePlatform;
using testing::FileCall;
using testing::packMarked;
using testing::putInPlace;
using testing::replaceFile;
using testing::TempBoard;
using testing::UserSpec;
using testing::writeNotice;

const LocalTime kRunTime{2026, 12, 22, 2, 1, 30};
const char kUndoStamp[] = "2026-12-22 09:00";

using FileSet = std::map<std::string, std::string>;

// The board a day is run on: four users, three members, the files of
// earlier runs, and notice files the board has not shown yet.
void makeBoard(const TempBoard& board) {
  board.writeUsers(std::vector<UserSpec>{{"Ann Lee", 20, 5, 1, 2, 3, 4, 6},
                                         {"Bob Ray", 20, 40, 0, 9, 0, 100, 0},
                                         {"Cy Fox", 30, 7, 2, 2, 2, 2, 2},
                                         {"Dee Dawn", 20}});
  board.writeRoster({TempBoard::member(0, "Ann Lee", 7), TempBoard::member(1, "Bob Ray", 0),
                     TempBoard::member(2, "Cy Fox", 12)});
  board.writeRoster({TempBoard::member(0, "Old One", 3)}, "members.bak");
  board.dir.write("users.bak", "an earlier run's copy");
  board.dir.write("Ratios.dat", std::string(54, 'r'));
  board.dir.write("bbs/display/3.ANS", "an earlier notice\r\n\x1A");
  board.dir.write("bbs/display/3.BBS", "an earlier plain notice\r\n");
}

// A run: its log and journal, started as a run starts them.
struct RunJournal {
  RunJournal(Files& files, const std::string& command) : log(files), journal(files, log) {
    log.start(kRunTime, command);
    journal.start(kRunTime, command);
  }
  ChangeLog log;
  UndoJournal journal;
};

// The steps of a daily event: Bob expires (level dropped, marked, packed
// out), Ann and Cy are warned (a notice made, one appended to over its
// Ctrl-Z, a plain one made afresh over the old), the days counted down, and
// Dee enrolled.
void runADay(Files& files) {
  RunJournal run(files, "");
  changeUsers(files, run.journal, {{1, [](HostUserRecord& u) { u.setSecurityLevel(10); }}});
  changeRoster(files, run.journal, RosterField::DeleteMark, {{1, 1}});
  writeNotice(files, run.journal, "bbs\\display\\1.ANS", "first warning\r\n");
  writeNotice(files, run.journal, "bbs\\display\\3.ANS", "second warning\r\n");
  writeNotice(files, run.journal, "bbs\\display\\3.BBS", "second warning, plain\r\n", true);
  changeRoster(files, run.journal, RosterField::DaysLeft, {{0, 6}, {2, 11}});
  packMarked(files, run.journal);
  appendMembers(files, run.journal, {TempBoard::member(3, "Dee Dawn", 30)});
  run.journal.finish("daily: 2 counted down", true);
}

// A counter reset of every user, and a new Ratios.dat.
void runAReset(Files& files) {
  RunJournal run(files, "/7");
  std::map<int64_t, std::function<void(HostUserRecord&)>> edits;
  for (int64_t index = 0; index < 4; ++index) edits[index] = resetActivityCounters;
  changeUsers(files, run.journal, edits);
  replaceFile(files, run.journal, "Ratios.dat", std::string(54, 's'));
  run.journal.finish("/7: counters of 4 users reset", true);
}

struct Undone {
  UndoOutcome outcome;
  std::string lines;  // what it logged, without the stamps
};

// Undoes the newest record not undone, as `vossik --undo` chooses it.
Undone undo(Files& files) {
  ChangeLog log(files);
  log.start(LocalTime{2026, 12, 22, 2, 9, 0}, "undo");
  Undone undone;
  NextUndo next = findNextUndo(readUndoHistory(files));
  if (next.refusal) {
    undone.outcome.refusal = next.refusal;
    return undone;
  }
  if (!next.record) {
    undone.outcome.refusal = "nothing to undo";
    return undone;
  }
  undone.outcome = undoRun(files, log, *next.record, kUndoStamp);
  std::string stamp = "2026-12-22 09:00 undo ";
  for (size_t at = 0, end; (end = log.logged().find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = log.logged().substr(at, end - at);
    undone.lines += (line.starts_with(stamp) ? line.substr(stamp.size()) : line) + "\n";
  }
  return undone;
}

class UndoTest : public ::testing::Test {
 protected:
  UndoTest() { makeBoard(board); }
  TempBoard board;
  FakePlatform fake{board.root()};
};

TEST_F(UndoTest, ADayUndoneLeavesEveryFileAsItWas) {
  const FileSet before = boardFiles(board.root());
  runADay(fake.files);
  ASSERT_NE(boardFiles(board.root()), before);

  const Undone undone = undo(fake.files);
  ASSERT_FALSE(undone.outcome.refusal) << *undone.outcome.refusal;
  EXPECT_EQ(boardFiles(board.root()), before);
  EXPECT_EQ(undone.lines,
            "put members.dat back as it was before the run (3 members)\n"
            "put back user 2 Bob Ray: level 20\n"
            "removed notice file 1.ANS, which the run made\n"
            "put back notice file 3.ANS as it was before the run\n"
            "put back notice file 3.BBS as it was before the run\n"
            "put users.bak back as it was before the run\n"
            "put members.bak back as it was before the run\n");
  EXPECT_EQ(undoCounts(undone.outcome.summary),
            "undid daily of 2026-12-22 01:30: 1 user restored, 0 fields left as the board changed them, "
            "3 files put back, 3 notice files taken back");
  // Undone, it is not undone again.
  EXPECT_EQ(undo(fake.files).outcome.refusal, "nothing to undo");
}

TEST_F(UndoTest, TwoRunsTwoUndos) {
  const FileSet before = boardFiles(board.root());
  runADay(fake.files);
  const FileSet afterADay = boardFiles(board.root());
  runAReset(fake.files);
  ASSERT_FALSE(undo(fake.files).outcome.refusal);
  EXPECT_EQ(boardFiles(board.root()), afterADay);
  ASSERT_FALSE(undo(fake.files).outcome.refusal);
  EXPECT_EQ(boardFiles(board.root()), before);
}

TEST_F(UndoTest, CountersComeBackWithWhatTheBoardCountedSince) {
  const std::vector<HostUserRecord> before = board.readUsers();
  runAReset(fake.files);
  // Callers since: three calls for Ann, a message for Bob.
  std::vector<HostUserRecord> users = board.readUsers();
  users[0].setCalls(3);
  users[1].setMessagesPosted(1);
  board.writeUsers(users);

  const int writes = fake.files.callCount(FileCall::Write, "users.dat");
  const int flushes = fake.files.callCount(FileCall::Sync, "users.dat");
  const Undone undone = undo(fake.files);
  ASSERT_FALSE(undone.outcome.refusal) << *undone.outcome.refusal;
  // Ann, Bob and Cy stand side by side: one write for the three, one flush.
  EXPECT_EQ(fake.files.callCount(FileCall::Write, "users.dat") - writes, 1);
  EXPECT_EQ(fake.files.callCount(FileCall::Sync, "users.dat") - flushes, 1);
  std::vector<HostUserRecord> expected = before;
  expected[0].setCalls(5 + 3);
  expected[1].setMessagesPosted(0 + 1);
  EXPECT_EQ(board.readUsers(), expected);
  EXPECT_NE(
      undone.lines.find("put back user 1 Ann Lee: calls 8 (3 counted since kept), files uploaded 1, "
                        "files downloaded 2, kilobytes uploaded 3, kilobytes downloaded 4, messages 6\n"),
      std::string::npos)
      << undone.lines;
  // Bob had no messages: the run did not change the field, nor does the undo.
  EXPECT_NE(undone.lines.find("put back user 2 Bob Ray: calls 40, files downloaded 9, kilobytes downloaded "
                              "100\n"),
            std::string::npos)
      << undone.lines;
  // Dee had nothing to reset.
  EXPECT_EQ(undone.outcome.summary.usersRestored, 3);
  EXPECT_EQ(undone.outcome.summary.fieldsLeft, 0);
}

TEST_F(UndoTest, ALevelTheSysopChangedSinceIsLeftAndListed) {
  const std::vector<HostUserRecord> before = board.readUsers();
  {
    RunJournal run(fake.files, "/5");
    changeUsers(fake.files, run.journal,
                {{0, [](HostUserRecord& u) { u.setSecurityLevel(25); }},
                 {1, [](HostUserRecord& u) { u.setSecurityLevel(15); }}});
    run.journal.finish("/5: 2 raised", true);
  }
  std::vector<HostUserRecord> users = board.readUsers();
  users[1].setSecurityLevel(40);  // the sysop, by hand
  users[1].setCalls(41);          // and a call since: not the run's field
  board.writeUsers(users);

  const Undone undone = undo(fake.files);
  ASSERT_FALSE(undone.outcome.refusal) << *undone.outcome.refusal;
  std::vector<HostUserRecord> expected = before;
  expected[1].setSecurityLevel(40);
  expected[1].setCalls(41);
  EXPECT_EQ(board.readUsers(), expected);
  EXPECT_EQ(undone.lines,
            "put back user 1 Ann Lee: level 20\n"
            "left the level of user 2 Bob Ray at 40: the run set it to 15, and it was changed since\n"
            "put users.bak back as it was before the run\n");
  EXPECT_EQ(undoCounts(undone.outcome.summary),
            "undid /5 of 2026-12-22 01:30: 1 user restored, 1 field left as the board changed them, 1 file "
            "put back");
}

TEST_F(UndoTest, NoticeFilesTheBoardShowedOrChangedAreLeft) {
  runADay(fake.files);
  board.dir.write("bbs/display/3.ANS", board.dir.read("bbs/display/3.ANS") + "the board's own line\r\n");
  std::filesystem::remove(board.dir.file("bbs/display/1.ANS"));
  const Undone undone = undo(fake.files);
  ASSERT_FALSE(undone.outcome.refusal);
  EXPECT_NE(undone.lines.find("notice file 1.ANS is gone already (the board showed it)\n"),
            std::string::npos);
  EXPECT_NE(undone.lines.find("left notice file 3.ANS as it is: it was changed after the run\n"),
            std::string::npos);
  EXPECT_EQ(undone.outcome.summary.noticesLeft, 1);
  EXPECT_EQ(board.dir.read("bbs/display/3.BBS"), "an earlier plain notice\r\n");
}

// What makes the record untrustworthy, or the board no longer the one the
// run changed, refuses the undo before anything is changed.
TEST(UndoRefusals, RefusedBeforeAnythingChanges) {
  struct Case {
    const char* label;
    std::function<void(const TempBoard&)> tamper;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"users.dat replaced whole",
       [](const TempBoard& b) {
         b.dir.write("bbs/mwork/users.new", b.dir.read("bbs/mwork/users.dat"));
         std::filesystem::rename(b.dir.file("bbs/mwork/users.new"), b.dir.file("bbs/mwork/users.dat"));
       },
       "bbs/mwork/users.dat is not the file the run changed: it was replaced whole since"},
      {"another user at an index the run changed",
       [](const TempBoard& b) {
         std::vector<HostUserRecord> users = b.readUsers();
         users[1].setName("Rob Ray");
         b.writeUsers(users);
       },
       "user 2 of bbs/mwork/users.dat is now \"Rob Ray\", and the run changed \"Bob Ray\": the file was "
       "replaced whole since"},
      {"the roster changed by hand",
       [](const TempBoard& b) { b.writeRoster({TempBoard::member(0, "Ann Lee", 99)}); },
       "members.dat was changed after the run (by a run that kept no undo record, or by hand)"},
      {"users.bak changed", [](const TempBoard& b) { b.dir.write("users.bak", "someone else's"); },
       "users.bak was changed after the run (by a run that kept no undo record, or by hand)"},
      {"a version kept gone",
       [](const TempBoard& b) { std::filesystem::remove(b.dir.file("undo/000001.members.bak")); },
       "undo/000001.members.bak is missing or not what the run kept: members.bak cannot be put back"},
      {"the roster kept changed", [](const TempBoard& b) { b.dir.write("undo/000001.members.dat", "x"); },
       "undo/000001.members.dat does not give back members.dat as it was before the run: it was changed "
       "since"},
      {"the record damaged",
       [](const TempBoard& b) {
         std::string record = b.dir.read("undo/000001.rec");
         record[40] = static_cast<char>(record[40] ^ 1);
         b.dir.write("undo/000001.rec", record);
       },
       "undo/000001.rec is damaged at byte 0: an entry does not match its check value"},
  };
  for (const Case& c : cases) {
    TempBoard board;
    makeBoard(board);
    FakePlatform fake(board.root());
    runADay(fake.files);
    c.tamper(board);
    const FileSet tampered = allFiles(board.root());
    EXPECT_EQ(undo(fake.files).outcome.refusal, c.refusal) << c.label;
    EXPECT_EQ(allFiles(board.root()), tampered) << c.label;
  }
}

TEST_F(UndoTest, ADryRunOfTheUndoSaysWhatItWouldDoAndChangesNothing) {
  runADay(fake.files);
  const FileSet after = allFiles(board.root());
  std::unique_ptr<Files> dry = makeDryRunFiles(fake.files);
  const Undone undone = undo(*dry);
  ASSERT_FALSE(undone.outcome.refusal);
  EXPECT_NE(undone.lines.find("put members.dat back as it was before the run (3 members)"),
            std::string::npos);
  EXPECT_EQ(allFiles(board.root()), after);
  // And the real undo after it does the same.
  EXPECT_EQ(undo(fake.files).lines, undone.lines);
}

// An undo stopped at any file call (a kill, or a failed write) and then run
// again puts the board back all the same.
TEST(UndoCuts, AnUndoStoppedAtAnyCallFinishesWhenRunAgain) {
  for (FileCall call : {FileCall::Open, FileCall::Write, FileCall::Sync, FileCall::Truncate, FileCall::Rename,
                        FileCall::Remove, FileCall::SyncDirectory, FileCall::SyncFileSystem}) {
    for (int skip = 0;; ++skip) {
      TempBoard board;
      makeBoard(board);
      const FileSet before = boardFiles(board.root());
      FakePlatform fake(board.root());
      runADay(fake.files);
      FailingFiles failing(makePosixFiles(board.root()));
      failing.failOn(call, "", kDiskWriteError, skip);
      bool stopped = false;
      try {
        undo(failing);
      } catch (const RunError&) {
        stopped = true;
      }
      const std::string where =
          "call " + std::to_string(static_cast<int>(call)) + " #" + std::to_string(skip);
      const Undone again = undo(fake.files);
      // Stopped after it marked the record undone, it leaves nothing to do.
      if (stopped && again.outcome.refusal) {
        EXPECT_EQ(*again.outcome.refusal, "nothing to undo") << where;
      }
      EXPECT_EQ(boardFiles(board.root()), before) << where;
      if (!stopped) break;
    }
  }
}

// Every state a power cut during an undo can leave is finished by the next.
TEST(UndoCuts, EveryStateACutUndoLeavesIsFinishedByTheNext) {
  TempBoard board;
  makeBoard(board);
  const FileSet before = boardFiles(board.root());
  FakePlatform fake(board.root());
  runADay(fake.files);
  const FileSet afterRun = allFiles(board.root());

  std::unique_ptr<Files> posix = makePosixFiles(board.root());
  testing::CrashStateFiles crash(*posix, board.root());
  ASSERT_FALSE(undo(crash).outcome.refusal);
  const std::vector<testing::CrashStateFiles::State> states = crash.crashStates(2);
  ASSERT_GT(states.size(), 10u);
  for (const testing::CrashStateFiles::State& state : states) {
    putInPlace(board.root(), afterRun, state.files);
    const std::string where = crash.journal()[state.operations - 1] + " (" + state.variant + ")";
    const Undone again = undo(fake.files);
    if (again.outcome.refusal) {
      // Only a cut after the undo's end leaves nothing to undo.
      EXPECT_EQ(*again.outcome.refusal, "nothing to undo") << where;
    }
    EXPECT_EQ(boardFiles(board.root()), before) << where;
  }
}

// Every state a power cut during a run can leave is undone: the record is on
// the disk before each change it covers. Also where the pack renames
// through m.dat, which a cut can leave holding the roster.
TEST(UndoCuts, EveryStateACutRunLeavesIsUndone) {
  for (const bool exchange : {true, false}) {
    TempBoard board;
    makeBoard(board);
    const FileSet before = allFiles(board.root());
    FakePlatform fake(board.root());
    std::unique_ptr<Files> posix = makePosixFiles(board.root());
    testing::CrashStateFiles crash(*posix, board.root());
    if (!exchange) crash.refuseExchange();
    runADay(crash);
    const std::vector<testing::CrashStateFiles::State> states = crash.crashStates(2);
    ASSERT_GT(states.size(), 30u);
    for (const testing::CrashStateFiles::State& state : states) {
      putInPlace(board.root(), before, state.files);
      const std::string where = crash.journal()[state.operations - 1] + " (" + state.variant + ")" +
                                (exchange ? "" : ", by renames");
      const Undone undone = undo(fake.files);
      if (undone.outcome.refusal) {
        // A cut before the record's first step leaves nothing changed.
        EXPECT_EQ(*undone.outcome.refusal, "nothing to undo") << where;
      }
      FileSet now = boardFiles(board.root());
      FileSet expected = before;
      std::erase_if(expected, [](const auto& file) { return file.first.starts_with("undo/"); });
      EXPECT_EQ(now, expected) << where;
    }
  }
}

TEST_F(UndoTest, HistoryListsTheRecordsNewestFirst) {
  runADay(fake.files);
  for (int level : {21, 22, 23, 24}) {
    RunJournal run(fake.files, "/6");
    changeUsers(fake.files, run.journal,
                {{3, [=](HostUserRecord& u) { u.setSecurityLevel(static_cast<int16_t>(level)); }}});
    if (level != 24) run.journal.finish("/6: 1 level change, 1 user changed", true);
  }
  ASSERT_FALSE(undo(fake.files).outcome.refusal);
  EXPECT_EQ(undoHistoryLines(readUndoHistory(fake.files)),
            (std::vector<std::string>{
                "     5  2026-12-22 01:30  /6     undone 2026-12-22 09:00",
                "        cut short, no summary: the undo puts back what it had changed",
                "        undid /6 of 2026-12-22 01:30: 1 user restored, 0 fields left as the board changed "
                "them, 1 file put back",
                "     4  2026-12-22 01:30  /6     next to undo",
                "        /6: 1 level change, 1 user changed",
                "     3  2026-12-22 01:30  /6     can be undone after the runs above",
                "        /6: 1 level change, 1 user changed",
                "     2  2026-12-22 01:30  /6     can be undone after the runs above",
                "        /6: 1 level change, 1 user changed",
                "     1  2026-12-22 01:30  daily  can be undone after the runs above",
                "        daily: 2 counted down",
            }));
  TempBoard empty;
  FakePlatform none(empty.root());
  EXPECT_EQ(undoHistoryLines(readUndoHistory(none.files)),
            (std::vector<std::string>{
                "No undo records: no run has changed a file here since Vossik began keeping them."}));
}

// --- the journal

TEST_F(UndoTest, FilesReplacedWholeAreKeptByASecondNameNotACopy) {
  RunJournal run(fake.files, "/1");
  run.journal.keepFile(kHostUserBackupName);
  run.journal.keepRoster();
  run.journal.commit();
  struct stat kept, live;
  ASSERT_EQ(stat(board.dir.file("undo/000001.users.bak").c_str(), &kept), 0);
  ASSERT_EQ(stat(board.dir.file("users.bak").c_str(), &live), 0);
  EXPECT_EQ(kept.st_ino, live.st_ino);
  ASSERT_EQ(stat(board.dir.file("undo/000001.members.dat").c_str(), &kept), 0);
  ASSERT_EQ(stat(board.dir.file("members.dat").c_str(), &live), 0);
  EXPECT_EQ(kept.st_ino, live.st_ino);
}

TEST_F(UndoTest, WhereNoSecondNameCanBeMadeTheFileIsCopied) {
  const FileSet before = boardFiles(board.root());
  fake.files.failOn(FileCall::Link, "", kLinkUnsupported, 0, true);
  runADay(fake.files);
  EXPECT_EQ(board.dir.read("undo/000001.users.bak"), "an earlier run's copy");
  ASSERT_FALSE(undo(fake.files).outcome.refusal);
  EXPECT_EQ(boardFiles(board.root()), before);
}

// One write and one flush of the record per step, and the undo folder
// flushed only where a step made a name there.
TEST_F(UndoTest, EachStepWritesTheRecordOnceAndFlushesItOnce) {
  runADay(fake.files);
  // Seven steps that said what they change (the appending one had nothing
  // to add: the roster was kept already), and the run's end, not flushed.
  EXPECT_EQ(fake.files.callCount(FileCall::Write, "undo\\000001.rec"), 8);
  EXPECT_EQ(fake.files.callCount(FileCall::Sync, "undo\\000001.rec"), 7);
  // The first step's (the record and users.bak kept), the marks' (the
  // roster kept) and the pack's (members.bak kept).
  EXPECT_EQ(fake.files.callCount(FileCall::SyncDirectory, "undo\\"), 3);
}

TEST_F(UndoTest, OnlyTheNewestTenRecordsAreKept) {
  for (int level = 1; level <= 12; ++level) {
    RunJournal run(fake.files, "/6");
    changeUsers(fake.files, run.journal,
                {{3, [=](HostUserRecord& u) { u.setSecurityLevel(static_cast<int16_t>(level)); }}});
    run.journal.finish("/6", true);
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(board.dir.file("undo")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "000003.rec");
  EXPECT_EQ(names.back(), "000012.users.bak");
}

TEST_F(UndoTest, ARecordThatCannotBeWrittenIsDroppedWithAWarning) {
  fake.files.failOn(FileCall::Write, "undo\\", kDiskWriteError, 1);
  RunJournal run(fake.files, "");
  changeUsers(fake.files, run.journal, {{1, [](HostUserRecord& u) { u.setSecurityLevel(10); }}});
  changeRoster(fake.files, run.journal, RosterField::DaysLeft, {{0, 6}});
  run.journal.finish("daily", true);
  EXPECT_FALSE(run.journal.recording());
  EXPECT_EQ(run.log.warnings(),
            (std::vector<std::string>{"undo record not kept, this run cannot be undone: Runtime error 101 at "
                                      "write undo/000001.rec."}));
  EXPECT_TRUE(std::filesystem::is_empty(board.dir.file("undo")));
  // The run's changes were made all the same.
  EXPECT_EQ(board.readRoster()[0].daysLeft(), 6);
}

TEST_F(UndoTest, NoRecordWithoutAChangeNorInADryRun) {
  {
    RunJournal run(fake.files, "/2");
    run.journal.commit();
    run.journal.finish("/2: 0 enrolled", true);
  }
  {
    ChangeLog log(fake.files);
    UndoJournal journal(fake.files, log);  // never started, as in a dry run
    journal.keepFile(kHostUserBackupName);
    journal.keepRoster();
    journal.commit();
    EXPECT_FALSE(journal.recording());
  }
  EXPECT_FALSE(board.dir.exists("undo"));
}

}  // namespace
}  // namespace vossik
