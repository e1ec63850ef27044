/*
 * Follows one HostUserBackup through several calls of changeAllSecurityLevels, the way changes
 * within a run share it. The backup copies the user file to users.bak ahead of the first real
 * change and leaves that copy alone afterwards. If the copy fails, a warning goes to the ChangeLog
 * and the level changes carry on.
 */
#include <gtest/gtest.h>

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::FailingFiles;
using testing::FileCall;
using testing::TempBoard;

TEST(HostUserBackup, CopiesTheFileAsItWasBeforeTheFirstChangeOnly) {
  TempBoard board;
  board.writeUsers(std::vector<testing::UserSpec>{{"Ann", 10}, {"Bob", 20}, {"Cy", 10}});
  std::vector<uint8_t> before = board.usersBytes();
  board.dir.write("users.bak", "an earlier run's copy");
  FailingFiles files(makePosixFiles(board.root()));
  ChangeLog log(files);
  HostUserBackup backup(files, log);
  EXPECT_EQ(changeAllSecurityLevels(files, "bbs", 10, 30, &backup), 2);
  EXPECT_EQ(board.dir.readBytes("users.bak"), before);
  // Kept to prove that the second call really altered the user file. Without that, an unchanged
  // users.bak could just mean there was nothing new to copy.
  std::vector<uint8_t> afterFirst = board.usersBytes();
  EXPECT_EQ(changeAllSecurityLevels(files, "bbs", 20, 30, &backup), 1);
  EXPECT_EQ(board.dir.readBytes("users.bak"), before);
  EXPECT_NE(afterFirst, board.usersBytes());
  EXPECT_TRUE(log.warnings().empty());
}

// Neither creating the backup nor a call that matches nobody may touch users.bak. No user has
// level 99, so the earlier copy must survive.
TEST(HostUserBackup, UntouchedWhenNothingChanges) {
  TempBoard board;
  board.writeUsers(std::vector<testing::UserSpec>{{"Ann", 10}});
  board.dir.write("users.bak", "old");
  FailingFiles files(makePosixFiles(board.root()));
  ChangeLog log(files);
  HostUserBackup backup(files, log);
  EXPECT_EQ(changeAllSecurityLevels(files, "bbs", 99, 30, &backup), 0);
  EXPECT_EQ(board.dir.read("users.bak"), "old");
  EXPECT_FALSE(backup.taken());
}

// A copy that cannot be made at any step leaves an earlier users.bak as it
// was, gives one warning however many changes follow, and lets every change
// go on.
TEST(HostUserBackup, ACopyThatCannotBeMadeIsOneWarningAndTheChangesGoOn) {
  // The warning names the copy as a whole, whichever step failed; only the error number differs.
  struct Case {
    const char* label;
    FileCall call;  // the call that fails, or Open with a directory users.bak
    bool directory;
    std::string warning;
  };
  const std::string copy = "copy bbs/mwork/users.dat to users.bak.";
  const std::vector<Case> cases = {
      {"users.bak is a directory", FileCall::Open, true, "Runtime error 5 at " + copy},
      {"a write fails", FileCall::Write, false, "Runtime error 101 at " + copy},
      {"the flush fails", FileCall::Sync, false, "Runtime error 101 at " + copy},
      {"putting it in place fails", FileCall::Close, false, "Runtime error 101 at " + copy},
  };
  for (const Case& c : cases) {
    TempBoard board;
    board.writeUsers(std::vector<testing::UserSpec>{{"Ann", 10}, {"Bob", 20}});
    if (c.directory) {
      board.dir.makeDirectory("users.bak");
    } else {
      board.dir.write("users.bak", "an earlier run's copy");
    }
    FailingFiles files(makePosixFiles(board.root()));
    // failOn makes a single call fail, so a second attempt at the copy would succeed. That taken()
    // is still false after the second change shows that the backup does not try again.
    if (!c.directory) files.failOn(c.call, "users.bak", kDiskWriteError);
    // The log is never started, and its warnings are collected all the same.
    ChangeLog log(files);
    HostUserBackup backup(files, log);
    EXPECT_EQ(changeAllSecurityLevels(files, "bbs", 10, 30, &backup), 1) << c.label;
    EXPECT_EQ(changeAllSecurityLevels(files, "bbs", 20, 40, &backup), 1) << c.label;
    // Ann goes from 10 to 30 and Bob from 20 to 40. The differing targets show that both calls
    // took effect, the one that met the failure and the one after it.
    EXPECT_EQ(board.readUsers()[0].securityLevel(), 30) << c.label;
    EXPECT_EQ(board.readUsers()[1].securityLevel(), 40) << c.label;
    EXPECT_FALSE(backup.taken()) << c.label;
    EXPECT_EQ(log.warnings(),
              std::vector<std::string>{"users.bak not made, the run goes on without it: " + c.warning})
        << c.label;
    if (!c.directory) {
      EXPECT_EQ(board.dir.read("users.bak"), "an earlier run's copy") << c.label;
    }
    // A failed copy must not leave its half-made temporary file behind either.
    EXPECT_FALSE(board.dir.exists("users.bak.tmp")) << c.label;
  }
}

}  // namespace
}  // namespace vossik
