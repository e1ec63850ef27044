#include "board/notice_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/notice_templates.h"
#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::FakePlatform;
using testing::FileCall;
using testing::TempBoard;
using testing::UserSpec;

NoticeTemplates sampleTemplates() {
  NoticeTemplates templates;
  templates.slots[0] = {"\x1b[0mfirst ansi", "", "@FIRST@ \xcd"};
  templates.slots[1] = {"first plain"};
  templates.slots[2] = {"second ansi", "\r\nafter an empty line"};
  templates.slots[3] = {"second plain", "@MORE@"};
  return templates;
}

const std::string kFirstAns = "\x1b[0mfirst ansi\r\n\r\n@FIRST@ \xcd\r\n";
const std::string kFirstBbs = "first plain\r\n";
const std::string kSecondAns = "second ansi\r\n\r\nafter an empty line\r\n";
const std::string kSecondBbs = "second plain\r\n@MORE@\r\n";

struct NoticeFilesTest : ::testing::Test {
  TempBoard board;
  FakePlatform p{board.root()};
  NoticeSlotTable slots;
  NoticeTemplates templates = sampleTemplates();

  void record(int userNumber, int newSecurity, NoticeKind kind, size_t slot) {
    recordNotice(p.files, "bbs", slots, userNumber, newSecurity, kind, slot);
  }
  void write(const std::string& bbsDirectory = "bbs") {
    writeNoticeFiles(p.console, p.files, bbsDirectory, slots, templates);
  }
  std::string display(const std::string& name) const { return board.dir.read("bbs/display/" + name); }
  bool exists(const std::string& name) const { return board.dir.exists("bbs/display/" + name); }
};

TEST_F(NoticeFilesTest, WritesBothFilesNamedAfterTheUsersNumber) {
  record(41, 0, NoticeKind::First, 0);
  record(6, 0, NoticeKind::Second, 3);
  EXPECT_EQ(slots.at(0).ansName, "42.ans");
  EXPECT_EQ(slots.at(0).bbsName, "42.bbs");
  EXPECT_EQ(slots.at(0).bbsKind, NoticeKind::First);
  p.console.textColor(2);
  write();
  EXPECT_EQ(display("42.ans"), kFirstAns);
  EXPECT_EQ(display("42.bbs"), kFirstBbs);
  EXPECT_EQ(display("7.ans"), kSecondAns);
  EXPECT_EQ(display("7.bbs"), kSecondBbs);

  // Labels in the colours found; each path over the one before, nothing cleared.
  const Screen& screen = p.screen();
  EXPECT_EQ(testing::rowText(screen, 11, 15, 47), "Creating File: BBS\\DISPLAY\\7.ANSS");
  EXPECT_EQ(testing::rowText(screen, 12, 15, 47), "Creating File: BBS\\DISPLAY\\7.BBSS");
  EXPECT_EQ(testing::foregroundAt(screen, 15, 11), 2);
  EXPECT_EQ(testing::foregroundAt(screen, 29, 12), 2);
  EXPECT_EQ(testing::foregroundAt(screen, 30, 11), 14);
  EXPECT_EQ(testing::foregroundAt(screen, 47, 12), 14);
  EXPECT_EQ(screen.textAttr() & 0x0F, 15);
}

TEST_F(NoticeFilesTest, NothingRecordedShowsOnlyTheLabels) {
  record(3, 0, NoticeKind::None, 0);
  p.console.textColor(7);
  write();
  EXPECT_EQ(testing::rowTrimmed(p.screen(), 11), std::string(14, ' ') + "Creating File:");
  EXPECT_EQ(testing::rowTrimmed(p.screen(), 12), std::string(14, ' ') + "Creating File:");
  EXPECT_EQ(p.screen().textAttr() & 0x0F, 7);
  EXPECT_FALSE(exists("4.ans"));
  EXPECT_EQ(p.files.callCount(FileCall::Open, "display"), 0);
}

TEST_F(NoticeFilesTest, ExistingFilesAreAppendedToUnderTheirOwnSpelling) {
  board.dir.write("bbs/display/42.ANS", "old ansi\r\n");
  board.dir.write("bbs/display/42.BBS", "old plain\r\n");
  record(41, 0, NoticeKind::First, 0);
  write();
  write();
  EXPECT_EQ(display("42.ANS"), "old ansi\r\n" + kFirstAns + kFirstAns);
  EXPECT_EQ(display("42.BBS"), "old plain\r\n" + kFirstBbs + kFirstBbs);
  EXPECT_FALSE(exists("42.ans"));
  EXPECT_FALSE(exists("42.bbs"));
}

TEST_F(NoticeFilesTest, AMissingAnsiFileReplacesThePlainOne) {
  board.dir.write("bbs/display/42.bbs", "lost\r\n");
  record(41, 0, NoticeKind::First, 0);
  write();
  EXPECT_EQ(display("42.ans"), kFirstAns);
  EXPECT_EQ(display("42.bbs"), kFirstBbs);
}

TEST_F(NoticeFilesTest, AnExpiredEntryChangesTheHostLevelAtOnceAndWritesNoFile) {
  board.writeUsers(std::vector<UserSpec>{{"Ann", 20}, {"Bob", 20}, {"Cy", 20}});
  std::vector<uint8_t> original = board.usersBytes();
  std::vector<HostUserRecord> expected = board.readUsers();
  expected[1].setSecurityLevel(10);
  ChangeLog log(p.files);
  HostUserBackup backup(p.files, log);
  EXPECT_EQ(recordNotice(p.files, "bbs", slots, 1, 10, NoticeKind::Expired, 0, &backup), 20);
  EXPECT_EQ(board.readUsers(), expected);
  EXPECT_EQ(board.dir.readBytes("users.bak"), original);
  write();
  EXPECT_EQ(p.files.callCount(FileCall::Open, "display"), 0);
}

TEST_F(NoticeFilesTest, NoLevelAboveZeroNeverOpensTheHostFile) {
  // There is no users.dat at all: opening it would fail.
  ChangeLog log(p.files);
  HostUserBackup backup(p.files, log);
  EXPECT_EQ(recordNotice(p.files, "bbs", slots, 1, 0, NoticeKind::Expired, 0, &backup), std::nullopt);
  EXPECT_EQ(recordNotice(p.files, "bbs", slots, 2, -5, NoticeKind::Expired, 1, &backup), std::nullopt);
  EXPECT_EQ(p.files.callCount(FileCall::Open, "users.dat"), 0);
  EXPECT_FALSE(backup.taken());
  EXPECT_EQ(slots.at(1).ansKind, NoticeKind::Expired);
  EXPECT_EQ(slots.at(1).ansName, "3.ans");
}

TEST_F(NoticeFilesTest, TheLaterRecordOfASlotWins) {
  record(41, 0, NoticeKind::First, 0);
  record(9, 0, NoticeKind::Second, 0);
  write();
  EXPECT_FALSE(exists("42.ans"));
  EXPECT_FALSE(exists("42.bbs"));
  EXPECT_EQ(display("10.ans"), kSecondAns);
  EXPECT_EQ(display("10.bbs"), kSecondBbs);
}

TEST_F(NoticeFilesTest, EverySlotSetIsWrittenHoweverHigh) {
  record(899, 0, NoticeKind::First, 900);
  record(31999, 0, NoticeKind::Second, 31999);
  write();
  EXPECT_EQ(display("900.ans"), kFirstAns);
  EXPECT_EQ(display("32000.bbs"), kSecondBbs);
}

struct FailureCase {
  const char* label;
  int userNumber;
  int newSecurity;
  std::string bbsDirectory;
  int code;
  std::string place;
};

TEST_F(NoticeFilesTest, HostFileFailuresEndTheRun) {
  board.writeUsers(std::vector<UserSpec>{{"Ann", 20}, {"Bob", 20}});
  board.dir.makeDirectory("empty/mwork");
  const std::vector<FailureCase> cases = {
      {"no record of that number", 5, 10, "bbs", kDiskReadError, "read record 5 of bbs/mwork/users.dat"},
      {"no host user file", 0, 10, "empty", kFileNotFound, "open empty/mwork/users.dat"},
      {"no BBS directory", 0, 10, "elsewhere", kPathNotFound, "open elsewhere/mwork/users.dat"},
  };
  for (const FailureCase& c : cases) {
    try {
      recordNotice(p.files, c.bbsDirectory, slots, c.userNumber, c.newSecurity, NoticeKind::Expired, 0);
      ADD_FAILURE() << c.label << ": no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), c.code) << c.label;
      EXPECT_EQ(error.place(), c.place) << c.label;
    }
    EXPECT_EQ(slots.at(0).ansKind, NoticeKind::None) << c.label;
  }
}

TEST_F(NoticeFilesTest, NoDisplayDirectoryEndsTheRun) {
  board.dir.makeDirectory("other");
  record(41, 0, NoticeKind::First, 0);
  try {
    write("other");
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), kPathNotFound);
    EXPECT_EQ(error.place(), "open other/display/42.ans");
  }
}

TEST_F(NoticeFilesTest, APresentAnsiFileWithoutItsPlainFileEndsTheRunUnchanged) {
  board.dir.write("bbs/display/42.ans", "old ansi\r\n");
  record(0, 0, NoticeKind::Second, 0);
  record(41, 0, NoticeKind::First, 1);
  try {
    write();
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), kFileNotFound);
    EXPECT_EQ(error.place(), "open bbs/display/42.bbs");
  }
  // The entry before stays written; the failed one left its ANSI file as it was.
  EXPECT_EQ(display("1.ans"), kSecondAns);
  EXPECT_EQ(display("1.bbs"), kSecondBbs);
  EXPECT_EQ(display("42.ans"), "old ansi\r\n");
  EXPECT_FALSE(exists("42.bbs"));
}

}  // namespace
}  // namespace vossik
