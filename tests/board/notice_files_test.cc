/*
 * Records notices in a slot table, writes them as pairs of ANSI and plain files into a temporary
 * display directory, and checks file names, bytes, screen output and errors. Writing and showing
 * are separate steps: the first returns a result holding the notices written and a possible
 * failure, the second takes that result and puts the paths on the screen. The fixture's write()
 * joins the two; the flush test calls the first step alone. User numbers passed in count from 0,
 * and files are named after the number plus one.
 */
#include "board/notice_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "board/host_user_file.h"
#include "board/notice_templates.h"
#include "platform/run_error.h"
#include "screens/notice_screen.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::FakePlatform;
using testing::FileCall;
using testing::TempBoard;
using testing::UserSpec;

// Slots 0 and 1 hold the ANSI and plain text of the first notice, slots 2 and 3 those of the
// second. The lines include an empty one, a byte above 127, an embedded line break and @...@
// codes, which must reach the file unchanged.
NoticeTemplates sampleTemplates() {
  NoticeTemplates templates;
  templates.slots[0] = {"\x1b[0mfirst ansi", "", "@FIRST@ \xcd"};
  templates.slots[1] = {"first plain"};
  templates.slots[2] = {"second ansi", "\r\nafter an empty line"};
  templates.slots[3] = {"second plain", "@MORE@"};
  return templates;
}

// What the templates give on disk: each line followed by CR LF, the empty one included.
const std::string kFirstAns = "\x1b[0mfirst ansi\r\n\r\n@FIRST@ \xcd\r\n";
const std::string kFirstBbs = "first plain\r\n";
const std::string kSecondAns = "second ansi\r\n\r\nafter an empty line\r\n";
const std::string kSecondBbs = "second plain\r\n@MORE@\r\n";

struct NoticeFilesTest : ::testing::Test {
  TempBoard board;
  // Needs board to be constructed first, as it takes board.root().
  FakePlatform p{board.root()};
  NoticeSlotTable slots;
  NoticeTemplates templates = sampleTemplates();

  // Takes the user number first and the slot last, the other way round from recordNotice.
  void record(int userNumber, NoticeKind kind, size_t slot) { recordNotice(slots, slot, userNumber, kind); }
  // Written, then shown as the commands show them.
  std::vector<WrittenNotice> write(const std::string& bbsDirectory = "bbs") {
    // A failure that writing has kept in its result is expected to leave this helper as a
    // RunError.
    return showNoticeFilesWritten(p.console, writeNoticeFilesToDisk(p.files, bbsDirectory, slots, templates));
  }
  std::string display(const std::string& name) const { return board.dir.read("bbs/display/" + name); }
  bool exists(const std::string& name) const { return board.dir.exists("bbs/display/" + name); }
  // The names in the display directory, sorted bytewise.
  std::vector<std::string> listDisplay() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(board.dir.file("bbs/display")))
      names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. Sorted by bytes, capitals come before small letters,
    // so "42.Bbs" stands before "42.ans".
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(NoticeFilesTest, WritesBothFilesNamedAfterTheUsersNumber) {
  record(41, NoticeKind::First, 0);
  // Slots 1 and 2 stay unset, so the writer has to pass over a gap.
  record(6, NoticeKind::Second, 3);
  // The names are fixed when the notice is recorded, before anything is written.
  EXPECT_EQ(slots.at(0).ansName, "42.ANS");
  EXPECT_EQ(slots.at(0).bbsName, "42.BBS");
  EXPECT_EQ(slots.at(0).bbsKind, NoticeKind::First);
  p.console.textColor(2);
  write();
  EXPECT_EQ(listDisplay(), (std::vector<std::string>{"42.ANS", "42.BBS", "7.ANS", "7.BBS"}));
  EXPECT_EQ(display("42.ANS"), kFirstAns);
  EXPECT_EQ(display("42.BBS"), kFirstBbs);
  EXPECT_EQ(display("7.ANS"), kSecondAns);
  EXPECT_EQ(display("7.BBS"), kSecondBbs);

  // Labels in the colours found; each path over the one before, nothing cleared.
  const Screen& screen = p.screen();
  // The label fills columns 15 to 29 and the path starts at 30. The path with 42.ANS has 18
  // characters and ends in column 47; the one with 7.ANS has 17, so the last S of the earlier path
  // remains.
  EXPECT_EQ(testing::rowText(screen, 11, 15, 47), "Creating File: BBS\\DISPLAY\\7.ANSS");
  EXPECT_EQ(testing::rowText(screen, 12, 15, 47), "Creating File: BBS\\DISPLAY\\7.BBSS");
  EXPECT_EQ(testing::foregroundAt(screen, 15, 11), 2);
  EXPECT_EQ(testing::foregroundAt(screen, 29, 12), 2);
  EXPECT_EQ(testing::foregroundAt(screen, 30, 11), 14);
  EXPECT_EQ(testing::foregroundAt(screen, 47, 12), 14);
  // The low four bits are the foreground colour; it is left at 15 and not put back to 2.
  EXPECT_EQ(screen.textAttr() & 0x0F, 15);
}

TEST_F(NoticeFilesTest, NothingRecordedShowsOnlyTheLabels) {
  record(3, NoticeKind::None, 0);
  p.console.textColor(7);
  write();
  EXPECT_EQ(testing::rowTrimmed(p.screen(), 11), std::string(14, ' ') + "Creating File:");
  EXPECT_EQ(testing::rowTrimmed(p.screen(), 12), std::string(14, ' ') + "Creating File:");
  // With no path shown the colour stays as it was set, unlike after a real notice.
  EXPECT_EQ(p.screen().textAttr() & 0x0F, 7);
  EXPECT_FALSE(exists("4.ANS"));
  EXPECT_EQ(p.files.callCount(FileCall::Open, "display"), 0);
}

TEST_F(NoticeFilesTest, ExistingFilesAreAppendedToUnderTheirOwnSpelling) {
  board.dir.write("bbs/display/42.ans", "old ansi\r\n");
  board.dir.write("bbs/display/42.Bbs", "old plain\r\n");
  record(41, NoticeKind::First, 0);
  write();
  // Writing doesn't empty the slot table, so a second call appends the same notice again.
  const std::vector<WrittenNotice> written = write();
  // Reported as they stand on disk, for the log.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].ansName, "42.ans");
  EXPECT_EQ(written[0].bbsName, "42.Bbs");
  EXPECT_EQ(display("42.ans"), "old ansi\r\n" + kFirstAns + kFirstAns);
  EXPECT_EQ(display("42.Bbs"), "old plain\r\n" + kFirstBbs + kFirstBbs);
  EXPECT_EQ(listDisplay(), (std::vector<std::string>{"42.Bbs", "42.ans"}));
}

// Whether the ANSI file exists decides for both files. Without 42.ANS the old plain file is
// emptied first, so "lost" disappears, though the file keeps its spelling 42.bbs.
TEST_F(NoticeFilesTest, AMissingAnsiFileReplacesThePlainOne) {
  board.dir.write("bbs/display/42.bbs", "lost\r\n");
  record(41, NoticeKind::First, 0);
  write();
  EXPECT_EQ(listDisplay(), (std::vector<std::string>{"42.ANS", "42.bbs"}));
  EXPECT_EQ(display("42.ANS"), kFirstAns);
  EXPECT_EQ(display("42.bbs"), kFirstBbs);
}

struct OnDisk {
  const char* label;
  std::vector<std::pair<std::string, std::string>> before;
  // Has to be listed in bytewise order, because the names are compared with the sorted listing.
  std::vector<std::pair<std::string, std::string>> after;
};

TEST_F(NoticeFilesTest, AppendingMakesAMissingPlainFileAndWritesOverACtrlZ) {
  // Ctrl-Z characters at the end go before the notice is appended, together with a line break
  // behind them: "old plain\r\n\x1a\x1a\r\n" is cut back to "old plain\r\n". A file of nothing but
  // "\x1a\r\n" becomes empty. A Ctrl-Z with 128 other characters after it counts as content and
  // stays.
  const std::vector<OnDisk> cases = {
      {"the board deleted the plain file",
       {{"42.ANS", "old ansi\r\n"}},
       {{"42.ANS", "old ansi\r\n" + kFirstAns}, {"42.BBS", kFirstBbs}}},
      {"the same, in lower case",
       {{"42.ans", "old ansi\r\n"}},
       {{"42.BBS", kFirstBbs}, {"42.ans", "old ansi\r\n" + kFirstAns}}},
      {"a sysop's files ending in Ctrl-Z",
       {{"42.ANS", "old ansi\r\n\x1a"}, {"42.BBS", "old plain\r\n\x1a\x1a\r\n"}},
       {{"42.ANS", "old ansi\r\n" + kFirstAns}, {"42.BBS", "old plain\r\n" + kFirstBbs}}},
      {"a notice from an empty template",
       {{"42.ANS", "\x1a\r\n"}, {"42.BBS", "plain\r\n"}},
       {{"42.ANS", kFirstAns}, {"42.BBS", "plain\r\n" + kFirstBbs}}},
      {"a Ctrl-Z further back stays",
       {{"42.ANS", "old\x1a" + std::string(128, '.')}, {"42.BBS", ""}},
       {{"42.ANS", "old\x1a" + std::string(128, '.') + kFirstAns}, {"42.BBS", kFirstBbs}}},
  };
  for (const OnDisk& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears away the files of the previous case, which would otherwise be appended to.
    std::filesystem::remove_all(board.dir.file("bbs/display"));
    board.dir.makeDirectory("bbs/display");
    for (const auto& [name, bytes] : c.before) board.dir.write("bbs/display/" + name, bytes);
    record(41, NoticeKind::First, 0);
    write();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : c.after) {
      names.push_back(name);
      EXPECT_EQ(display(name), bytes) << name;
    }
    EXPECT_EQ(listDisplay(), names);
  }
}

TEST_F(NoticeFilesTest, AnExpiredEntryWritesNoFile) {
  record(2, NoticeKind::Expired, 1);
  // The slot keeps its kind and names, yet writing skips it: no file is opened and nothing is
  // reported.
  EXPECT_EQ(slots.at(1).ansKind, NoticeKind::Expired);
  EXPECT_EQ(slots.at(1).ansName, "3.ANS");
  EXPECT_TRUE(write().empty());
  EXPECT_EQ(p.files.callCount(FileCall::Open, "display"), 0);
}

TEST_F(NoticeFilesTest, TheLaterRecordOfASlotWins) {
  record(41, NoticeKind::First, 0);
  // Replaces the whole entry, user number included, so no file for user 42 may appear.
  record(9, NoticeKind::Second, 0);
  write();
  EXPECT_EQ(listDisplay(), (std::vector<std::string>{"10.ANS", "10.BBS"}));
  EXPECT_EQ(display("10.ANS"), kSecondAns);
  EXPECT_EQ(display("10.BBS"), kSecondBbs);
}

TEST_F(NoticeFilesTest, EverySlotSetIsWrittenHoweverHigh) {
  // Slot 900 and user index 899 differ on purpose: the file is named after the user, 900.ANS, not
  // after the slot.
  record(899, NoticeKind::First, 900);
  record(31999, NoticeKind::Second, 31999);
  write();
  EXPECT_EQ(display("900.ANS"), kFirstAns);
  EXPECT_EQ(display("32000.BBS"), kSecondBbs);
}

TEST_F(NoticeFilesTest, NoDisplayDirectoryEndsTheRun) {
  board.dir.makeDirectory("other");
  record(41, NoticeKind::First, 0);
  try {
    write("other");
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), kPathNotFound);
    // The place text has forward slashes and the directory as given, where the screen shows
    // backslashes and capitals.
    EXPECT_EQ(error.place(), "open other/display/42.ANS");
  }
}

TEST_F(NoticeFilesTest, APlainFileThatCannotBeOpenedEndsTheRunWithItsAnsiFileUnchanged) {
  board.dir.write("bbs/display/42.ans", "old ansi\r\n\x1a");
  board.dir.write("bbs/display/42.bbs", "old plain\r\n");
  p.files.failOn(FileCall::Open, "42.BBS", kAccessDenied);
  record(0, NoticeKind::Second, 0);
  // Slot 1 is handled after slot 0, so user 1's notice is complete when this one fails.
  record(41, NoticeKind::First, 1);
  try {
    write();
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), kAccessDenied);
    EXPECT_EQ(error.place(), "open bbs/display/42.BBS");
  }
  // The entry before stays written; the failed one left its ANSI file as it
  // was, Ctrl-Z included.
  EXPECT_EQ(display("1.ANS"), kSecondAns);
  EXPECT_EQ(display("1.BBS"), kSecondBbs);
  // Both files of a notice have to be open before the ANSI file is cut or extended. Otherwise the
  // refused plain file would leave an ANSI file already changed.
  EXPECT_EQ(display("42.ans"), "old ansi\r\n\x1a");
  EXPECT_EQ(display("42.bbs"), "old plain\r\n");
}

// The files of a batch are closed unflushed and made durable by one flush
// of their file system once all are written, also when a failure stopped
// the writing; a flush that fails is the run's error. Writing to the disk
// shows nothing: the caller shows the files when it is time.
TEST_F(NoticeFilesTest, OneFlushForAllTheFilesWritten) {
  struct Case {
    const char* label;
    FileCall fail;
    // "nothing fails" matches no path, so failOn can be called in every case without a special
    // branch.
    const char* failName;
    // Notices complete in both files. When 7.BBS fails the count is 1, because the notice in slot
    // 5 is no longer tried; when the flush fails it stays 3.
    size_t written;
    int code;
    std::string place;
  };
  const std::vector<Case> cases = {
      {"all written", FileCall::Open, "nothing fails", 3, 0, ""},
      {"the second notice fails", FileCall::Write, "7.BBS", 1, kDiskWriteError, "write bbs/display/7.BBS"},
      {"the flush fails", FileCall::SyncFileSystem, "display", 3, kDiskWriteError,
       "flush the notice files in bbs/display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempBoard b;
    FakePlatform f(b.root());
    NoticeSlotTable table;
    recordNotice(table, 0, 41, NoticeKind::First);
    recordNotice(table, 1, 6, NoticeKind::Second);
    recordNotice(table, 5, 2, NoticeKind::First);
    f.files.failOn(c.fail, c.failName, kDiskWriteError);
    const NoticeFilesWritten result = writeNoticeFilesToDisk(f.files, "bbs", table, templates);
    // Must stop the test on a mismatch, since the next lines read element 0.
    ASSERT_EQ(result.written.size(), c.written);
    EXPECT_EQ(result.written[0].ansPath, "bbs\\display\\42.ANS");
    EXPECT_EQ(result.written[0].bbsName, "42.BBS");
    EXPECT_EQ(b.dir.read("bbs/display/42.ANS"), kFirstAns);
    ASSERT_EQ(result.failure.held(), c.code != 0);
    if (result.failure.held()) {
      EXPECT_EQ(result.failure.error().code(), c.code);
      EXPECT_EQ(result.failure.error().place(), c.place);
    }
    EXPECT_EQ(f.files.callCount(FileCall::Sync, "display"), 0);
    // The count is 1 in all three cases, even when writing broke off after the first notice.
    EXPECT_EQ(f.files.callCount(FileCall::SyncFileSystem, "display"), 1);
    EXPECT_EQ(testing::rowTrimmed(f.screen(), 11), "");
  }
}

}  // namespace
}  // namespace vossik
