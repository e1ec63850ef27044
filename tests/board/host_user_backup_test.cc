/*
 * Checks the safety copy that a run makes of the host user file. The copy is handed to the
 * functions that change levels, which take it just before their first real change and not again
 * for later ones. It has to be complete on disk before users.dat is touched.
 */
#include <gtest/gtest.h>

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
  // A copy left by another run gives way to this run's own.
  board.dir.write("users.bak", "an earlier run's copy");
  FailingFiles files(makePosixFiles(board.root()));
  HostUserBackup backup(files);
  // Ann and Cy are at level 10, so two records change. Bob's change below uses the same backup
  // object, which must not copy again.
  EXPECT_EQ(changeAllSecurityLevels(files, 10, 30, &backup), 2);
  EXPECT_EQ(board.dir.readBytes("users.bak"), before);
  std::vector<uint8_t> afterFirst = board.usersBytes();
  EXPECT_EQ(changeAllSecurityLevels(files, 20, 30, &backup), 1);
  EXPECT_EQ(board.dir.readBytes("users.bak"), before);
  // Proves that the second change really altered the file. Otherwise an unchanged users.bak would
  // say nothing about whether a second copy was made.
  EXPECT_NE(afterFirst, board.usersBytes());
}

TEST(HostUserBackup, UntouchedWhenNothingChanges) {
  TempBoard board;
  board.writeUsers(std::vector<testing::UserSpec>{{"Ann", 10}});
  board.dir.write("users.bak", "old");
  FailingFiles files(makePosixFiles(board.root()));
  HostUserBackup backup(files);
  // Nobody has level 99, so the old copy must survive a run with nothing to change.
  EXPECT_EQ(changeAllSecurityLevels(files, 99, 30, &backup), 0);
  EXPECT_EQ(board.dir.read("users.bak"), "old");
  EXPECT_FALSE(backup.taken());
}

TEST(HostUserBackup, AFailedCopyStopsTheRunBeforeAnyChange) {
  TempBoard board;
  board.writeUsers(std::vector<testing::UserSpec>{{"Ann", 10}});
  std::vector<uint8_t> before = board.usersBytes();
  FailingFiles files(makePosixFiles(board.root()));
  // The failure comes at the flush, after the copy's bytes are written. A copy not yet known to be
  // on disk must hold back the change as well.
  files.failOn(FileCall::Sync, "users.bak", kDiskWriteError);
  HostUserBackup backup(files);
  try {
    changeAllSecurityLevels(files, 10, 30, &backup);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDiskWriteError);
    EXPECT_EQ(e.place(), "copy bbs/mwork/users.dat to users.bak");
  }
  EXPECT_EQ(board.usersBytes(), before);
}

}  // namespace
}  // namespace vossik
