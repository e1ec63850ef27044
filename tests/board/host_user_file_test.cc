/*
 * Runs the bulk level change, the counter reset and single level changes against a users.dat in a
 * temporary board directory, and compares the resulting file with an expected image. The fixture
 * writes five known records and opens them through FailingFiles, which counts calls and can make a
 * chosen one fail. Sweep tests then read the file back as raw bytes or records, so a change
 * outside the intended fields shows up. Failure tests check the code and the place text carried by
 * RunError, along with the state in which the file is left.
 */
#include "board/host_user_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/change_log.h"
#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::FailingFiles;
using testing::FileCall;
using testing::TempBoard;
using testing::UserSpec;

// Builds the file image expected on disk: the records back to back, with no header or separator.
// The begin and end iterators come from separate bytes() calls, so bytes() has to refer to the
// same storage both times.
std::vector<uint8_t> bytesOf(const std::vector<HostUserRecord>& users) {
  std::vector<uint8_t> bytes;
  for (const HostUserRecord& u : users) bytes.insert(bytes.end(), u.bytes().begin(), u.bytes().end());
  return bytes;
}

// Works on a copy, so the fixture's record keeps its old level and can serve as input for further
// cases. The cast narrows to the 16 bits the setter takes; -1 fits.
HostUserRecord withLevel(HostUserRecord user, int level) {
  user.setSecurityLevel(static_cast<int16_t>(level));
  return user;
}

// Zeroes the six counters on a copy and leaves name and level alone, which is what the reset is
// expected to do on disk.
HostUserRecord withoutCounters(HostUserRecord user) {
  user.setCalls(0);
  user.setFilesUploaded(0);
  user.setFilesDownloaded(0);
  user.setKbUploaded(0);
  user.setKbDownloaded(0);
  user.setMessagesPosted(0);
  return user;
}

// Runs the action and requires a RunError with this code and place. Exceptions of other types pass
// through to the test framework.
template <typename Action>
void expectRunError(Action action, int code, const std::string& place) {
  try {
    action();
    // Records a failure without leaving the test, so the file checks after the call still run.
    ADD_FAILURE() << "no run-time error; expected " << code << " at " << place;
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), code) << e.what();
    EXPECT_EQ(e.place(), place);
  }
}

class HostUserFileTest : public ::testing::Test {
 protected:
  HostUserFileTest() {
    // Levels by index are 10, 20, 10, -1 and 0. Level 10 occurs twice, with another record in
    // between, so a sweep that stopped at its first match would be noticed.
    users = {TempBoard::user({"Ann", 10, 5, 1, 2, 3, 4, 6}, 1),
             TempBoard::user({.name = "Bob", .level = 20, .calls = 9}, 2),
             TempBoard::user({"", 10, 0, 0, 0, 0, 0, 0}, 3),  // no name, counters already 0
             TempBoard::user({"Neg", -1, -7, -1, -1, -1, -1, -1}, 4),
             TempBoard::user({.name = "Zero", .level = 0, .messages = 8}, 5)};
    board.writeUsers(users);
  }

  TempBoard board;
  // Has to be declared after board, because its initialiser calls board.root().
  FailingFiles files{makePosixFiles(board.root())};
  std::vector<HostUserRecord> users;
};

// Every record is compared whole: outside the fields a pass changes, every
// byte must be as it was read.
TEST_F(HostUserFileTest, EachRewriteChangesOnlyItsFieldsAndWritesOnlyChangedRecords) {
  // A level change from oldLevel to newLevel, or with `reset` the counters'.
  struct Case {
    const char* label;
    int oldLevel;
    int newLevel;
    // When set, the counter reset runs and the two levels are ignored.
    bool reset;
    std::vector<HostUserRecord> after;
  };
  // Each expected file is built from copies of users. In "the same level twice" Bob already has
  // level 20, so the file must stay as it was and nothing may be written.
  const std::vector<Case> cases = {
      {"10 to 20",
       10,
       20,
       false,
       {withLevel(users[0], 20), users[1], withLevel(users[2], 20), users[3], users[4]}},
      {"-1 to 5", -1, 5, false, {users[0], users[1], users[2], withLevel(users[3], 5), users[4]}},
      {"a level nobody has", 99, 5, false, users},
      {"the same level twice", 20, 20, false, users},
      {"0 to 7", 0, 7, false, {users[0], users[1], users[2], users[3], withLevel(users[4], 7)}},
      {"the reset zeroes the six counters, levels stay",
       0,
       0,
       true,
       {withoutCounters(users[0]), withoutCounters(users[1]), users[2], withoutCounters(users[3]),
        withoutCounters(users[4])}},
  };
  for (const Case& c : cases) {
    // Restores the starting records, as the previous case has rewritten the file.
    board.writeUsers(users);
    // A new wrapper per case starts its call counts at zero, so the Write count below belongs to
    // this case alone.
    FailingFiles counted(makePosixFiles(board.root()));
    int64_t changed = c.reset ? resetAllActivityCounters(counted, "bbs")
                              : changeAllSecurityLevels(counted, "bbs", c.oldLevel, c.newLevel);
    EXPECT_EQ(board.usersBytes(), bytesOf(c.after)) << c.label;
    int expectedChanges = 0;
    // Derives the count from the records themselves. For "10 to 20", indexes 0 and 2 differ,
    // giving 2. The reset gives 4, because the counters of index 2 are 0 already.
    for (size_t i = 0; i < users.size(); ++i) expectedChanges += users[i] == c.after[i] ? 0 : 1;
    EXPECT_EQ(changed, expectedChanges) << c.label;
    // One write per changed record: the 10 to 20 change makes 2 writes, although the sweep passes
    // 5 records.
    EXPECT_EQ(counted.callCount(FileCall::Write, "users.dat"), expectedChanges) << c.label;
  }
}

TEST_F(HostUserFileTest, ALevelOfMinusOneIsStoredAsFFFF) {
  changeAllSecurityLevels(files, "bbs", 20, -1);
  std::vector<uint8_t> bytes = board.usersBytes();
  // Record 1 (Bob) starts at byte 256, and its level takes the two bytes at offsets 133 and 134.
  // As a 16-bit value -1 is FF FF in either byte order.
  EXPECT_EQ(bytes[256 + 133], 0xFF);
  EXPECT_EQ(bytes[256 + 134], 0xFF);
  // Two changes in a row apply in order.
  changeAllSecurityLevels(files, "bbs", 10, 20);
  // Picks up what the previous call stored: indexes 0 and 2 go from 10 to 20 and then to 30. Bob
  // is at -1 by now and no longer matches 20.
  changeAllSecurityLevels(files, "bbs", 20, 30);
  std::vector<int> levels;
  for (const HostUserRecord& u : board.readUsers()) levels.push_back(u.securityLevel());
  EXPECT_EQ(levels, (std::vector<int>{30, -1, 30, -1, 0}));
}

TEST_F(HostUserFileTest, TheFileIsNeverCreatedExtendedOrShortened) {
  // Empty: the sweep's first read fails and the file stays empty.
  board.dir.write("bbs/mwork/users.dat", "");
  expectRunError([&] { changeAllSecurityLevels(files, "bbs", 10, 20); }, kDiskReadError,
                 "read record 0 of bbs/mwork/users.dat");
  EXPECT_TRUE(board.usersBytes().empty());

  // A partial last record: the whole records before it are rewritten, then
  // the read of the partial one fails; nothing is added or cut.
  std::vector<uint8_t> bytes = bytesOf({users[0], users[1]});
  // 100 bytes are fewer than the 256 of a record, so index 2 exists just in part.
  bytes.insert(bytes.end(), 100, 0x5A);
  board.dir.writeBytes("bbs/mwork/users.dat", bytes);
  expectRunError([&] { resetAllActivityCounters(files, "bbs"); }, kDiskReadError,
                 "read record 2 of bbs/mwork/users.dat");
  // There is no rollback: the two whole records stay reset although the sweep ended in an error,
  // and the partial tail keeps its bytes.
  std::vector<uint8_t> want = bytesOf({withoutCounters(users[0]), withoutCounters(users[1])});
  want.insert(want.end(), 100, 0x5A);
  EXPECT_EQ(board.usersBytes(), want);

  // Missing: not found, and not made.
  std::remove(board.dir.file("bbs/mwork/users.dat").c_str());
  expectRunError([&] { changeAllSecurityLevels(files, "bbs", 10, 20); }, kFileNotFound,
                 "open bbs/mwork/users.dat");
  EXPECT_FALSE(board.dir.exists("bbs/mwork/users.dat"));
}

TEST_F(HostUserFileTest, AFailedWriteStopsTheSweepWithNoHalfRecord) {
  // The last argument is the number of matching calls let through first. With 1, the write of
  // record 0 succeeds and that of record 1 fails.
  files.failOn(FileCall::Write, "users.dat", kDiskWriteError, 1);
  expectRunError([&] { resetAllActivityCounters(files, "bbs"); }, kDiskWriteError,
                 "write record 1 of bbs/mwork/users.dat");
  EXPECT_EQ(board.usersBytes(), bytesOf({withoutCounters(users[0]), users[1], users[2], users[3], users[4]}));
}

TEST_F(HostUserFileTest, TheBulkRewriteTakesTheDirectoryGiven) {
  board.dir.makeDirectory("ELSEWHERE/MWORK");
  board.dir.writeBytes("ELSEWHERE/MWORK/USERS.DAT", bytesOf(users));
  // The lower-case name finds the upper-case directory and file, so lookup disregards case. The
  // result 2 stands for indexes 0 and 2.
  EXPECT_EQ(changeAllSecurityLevels(files, "elsewhere", 10, 11), 2);
  EXPECT_EQ(board.usersBytes(), bytesOf(users));  // bbs/ untouched
  EXPECT_EQ(board.dir.readBytes("ELSEWHERE/MWORK/USERS.DAT"),
            bytesOf({withLevel(users[0], 11), users[1], withLevel(users[2], 11), users[3], users[4]}));
  // The existing ELSEWHERE was used; no second directory in the caller's spelling was made.
  EXPECT_FALSE(board.dir.exists("elsewhere"));
}

TEST_F(HostUserFileTest, ASweepVisitsEveryIndexInOrderFromRecordZero) {
  HostUserFile file(files, "bbs", OpenMode::Read);
  std::vector<int64_t> seen;
  std::vector<std::string> names;
  sweepHostUsers(file, [&](int64_t index, HostUserRecord& record) {
    seen.push_back(index);
    names.push_back(record.name());
  });
  file.close();
  EXPECT_EQ(seen, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "", "Neg", "Zero"}));
}

TEST(SetHostSecurityLevel, SetsOneLevelAfterTheRunsCopyAndSaysTheOldOne) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{{"Ann", 20}, {"Bob", 20}, {"Cy", 20}});
  // Taken before any change, to be compared with users.bak at the end.
  std::vector<uint8_t> original = board.usersBytes();
  std::vector<HostUserRecord> expected = board.readUsers();
  expected[1].setSecurityLevel(10);
  expected[2].setSecurityLevel(5);
  FailingFiles files(makePosixFiles(board.root()));
  ChangeLog log(files);
  HostUserBackup backup(files, log);
  HostUserFile users(files, "bbs", OpenMode::Update, &backup);
  // The return value is the level the record had before the call, here 20, not the new one.
  EXPECT_EQ(users.setSecurityLevel(1, 10), 20);
  EXPECT_EQ(users.setSecurityLevel(2, 5), 20);
  users.close();
  EXPECT_EQ(board.readUsers(), expected);
  EXPECT_EQ(board.dir.readBytes("users.bak"), original);
  // Both levels in one open file, flushed once.
  EXPECT_EQ(files.callCount(FileCall::Open, "users.dat"), 2);  // the copy's and ours
  EXPECT_EQ(files.callCount(FileCall::Sync, "users.dat"), 1);
}

TEST(SetHostSecurityLevel, FailuresEndTheRun) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{{"Ann", 20}, {"Bob", 20}});
  // Gives a directory without a users.dat, so that a missing file (kFileNotFound) can be told from
  // a missing directory (kPathNotFound).
  board.dir.makeDirectory("empty/mwork");
  FailingFiles files(makePosixFiles(board.root()));
  struct Case {
    const char* label;
    // Counted from 0, so in a file of two records 5 lies past the end.
    int userNumber;
    std::string bbsDirectory;
    int code;
    std::string place;
  };
  const std::vector<Case> cases = {
      {"no record of that number", 5, "bbs", kDiskReadError, "read record 5 of bbs/mwork/users.dat"},
      {"no host user file", 0, "empty", kFileNotFound, "open empty/mwork/users.dat"},
      {"no BBS directory", 0, "elsewhere", kPathNotFound, "open elsewhere/mwork/users.dat"},
  };
  for (const Case& c : cases) {
    try {
      // Opened inside the try block because two of the cases fail here already; the one with the
      // bad number opens its file and fails in setSecurityLevel.
      HostUserFile users(files, c.bbsDirectory, OpenMode::Update);
      users.setSecurityLevel(c.userNumber, 10);
      ADD_FAILURE() << c.label << ": no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), c.code) << c.label;
      EXPECT_EQ(error.place(), c.place) << c.label;
    }
  }
}

}  // namespace
}  // namespace vossik
