/*
 * Runs the roster check on a temporary board with a fake platform, then compares the roster, its
 * backup, the log and the screen with what must be left. Tests write the user file and the roster
 * first, then start the program with /4 or call verifyMembers() directly, and read the files back.
 * A member's user number is a zero-based index into the user file, while the log prints member and
 * user numbers one higher. The last two tests make file calls fail, as the text then left on the
 * screen shows how far the run had come.
 */
#include "roster/verify_members.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "board/run_context.h"
#include "board/site_config.h"
#include "platform/run_error.h"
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

class VerifyMembersTest : public ::testing::Test {
 protected:
  // Builds a new fake platform over the same board, so call counts and the screen start afresh
  // while the files carry over. The fake stays in the fixture for the checks after the run.
  int run() {
    fake = std::make_unique<FakePlatform>(board.root());
    return runProgram(fake->platform, "/4");
  }
  std::vector<std::string> rosterNames(const std::string& file = "members.dat") {
    std::vector<std::string> names;
    for (const MemberRecord& m : board.readRoster(file)) names.push_back(m.name());
    return names;
  }
  // Counts how often the latest run opened the user file. Call run() first: `fake` is null until
  // then. A count of 1 shows that one opening served all members and removals.
  int passes() { return fake->files.callCount(FileCall::Open, "users.dat"); }

  TempBoard board;
  std::unique_ptr<FakePlatform> fake;
};

TEST_F(VerifyMembersTest, FoundMembersTakeTheLowestIndexOfTheirNameAndKeepTheRest) {
  board.writeUsers(std::vector<UserSpec>{{"Sysop"}, {"Ann Lee"}, {"Bob Ray"}, {"Ann Lee"}, {"Bob Ray"}});
  // Bob Ray is in the user file at 2 and 4, so his 7 must become 2. Ann Lee is at 1 and 3 and
  // already has 1, so her record must stay as it is.
  MemberRecord moved = TempBoard::member(7, "Bob Ray", 12);
  moved.setDeleteMark(1);
  moved.setCalls(44);
  MemberRecord same = TempBoard::member(1, "Ann Lee", 30);
  board.writeRoster({moved, same});

  EXPECT_EQ(run(), 0);
  std::vector<MemberRecord> after = board.readRoster();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].userNumber(), 2);
  EXPECT_EQ(after[1].userNumber(), 1);
  // Only the user number changed: the mark and every other byte stay.
  moved.setUserNumber(2);
  EXPECT_TRUE(std::ranges::equal(after[0].bytes(), moved.bytes()));
  EXPECT_TRUE(std::ranges::equal(after[1].bytes(), same.bytes()));
  EXPECT_EQ(passes(), 1);
  // A changed number alone leaves no backup; the next test finds one after a removal.
  EXPECT_FALSE(board.dir.exists("members.bak"));
  // Counted from one: roster index 0 is member 1, user number 7 prints as 8 and 2 as 3.
  EXPECT_NE(
      board.dir.read("vossik.log").find("/4 changed the user number of member 1, user 8 Bob Ray to 3\n"),
      std::string::npos);
}

TEST_F(VerifyMembersTest, EachRemovalTakesEveryMemberOfTheName) {
  board.writeUsers(std::vector<UserSpec>{{"Sysop"}, {"Ann Lee"}, {"Cy Dee"}});
  // "ANN LEE" changed letter case on the board: not found, and removing him
  // takes "Ann Lee" too, though she is found. Then "Bob Ray" goes with "bob ray".
  board.writeRoster({TempBoard::member(1, "ANN LEE", 5), TempBoard::member(1, "Ann Lee", 6),
                     TempBoard::member(5, "Bob Ray", 7), TempBoard::member(6, "bob ray", 8),
                     TempBoard::member(2, "Cy Dee", 9)});

  EXPECT_EQ(run(), 0);
  EXPECT_EQ(rosterNames(), std::vector<std::string>{"Cy Dee"});
  // The backup is the roster as the last removal found it: both Ann Lees already gone, both
  // spellings of Bob Ray still there.
  EXPECT_EQ(rosterNames("members.bak"), (std::vector<std::string>{"Bob Ray", "bob ray", "Cy Dee"}));
  EXPECT_EQ(passes(), 1);
  std::string log = board.dir.read("vossik.log");
  EXPECT_NE(log.find("removed member 1, user 2 ANN LEE from the roster: not found in the user file\n"),
            std::string::npos);
  EXPECT_NE(
      log.find(
          "removed member 2, user 2 Ann Lee from the roster: same name as member 1, not found in the user "
          "file\n"),
      std::string::npos);
  // Member numbers follow the shrinking roster: bob ray was fourth at the start and is second once
  // the two Ann Lees are gone. His user number 6 prints as 7.
  EXPECT_NE(log.find("removed member 2, user 7 bob ray"), std::string::npos);
}

// Losing the last member is no error: the run returns 0 and leaves a roster without records and a
// blank screen.
TEST_F(VerifyMembersTest, OnlyMemberNotFoundEndsQuietly) {
  board.writeUsers(std::vector<UserSpec>{{"Sysop"}});
  board.writeRoster({TempBoard::member(3, "Gone Guy", 5)});

  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(board.readRoster().empty());
  EXPECT_EQ(passes(), 1);
  const Screen& s = fake->screen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(testing::rowTrimmed(s, row), "") << row;
  EXPECT_EQ(testing::backgroundAt(s, 1, 1), 0);
}

// The highest index that can match is 32767. Last Fit stands right on it; Too Far, at 32768,
// counts as not found and is removed. User 9 stands at 9 and again at 32769, and takes 9.
TEST_F(VerifyMembersTest, UserNumbersStopAtSixteenBits) {
  std::vector<HostUserRecord> users(32770);
  for (size_t i = 0; i < users.size(); ++i) users[i].setName("User " + std::to_string(i));
  users[32767].setName("Last Fit");
  users[32768].setName("Too Far");
  users[32769].setName("User 9");
  board.writeUsers(users);
  board.writeRoster({TempBoard::member(0, "Too Far", 5), TempBoard::member(0, "Last Fit", 6),
                     TempBoard::member(0, "User 9", 7)});

  EXPECT_EQ(run(), 0);
  std::vector<MemberRecord> after = board.readRoster();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].name(), "Last Fit");
  EXPECT_EQ(after[0].userNumber(), 32767);
  EXPECT_EQ(after[1].userNumber(), 9);
}

// A user file that can't be read must stop the run, not pass for one without users, or Ann Lee
// would be removed as not found.
TEST_F(VerifyMembersTest, HostFileFailuresEndTheRunWithTheRosterUntouched) {
  const std::vector<MemberRecord> roster = {TempBoard::member(0, "Ann Lee", 5)};
  struct Case {
    const char* label;
    bool writeUsers;
    std::string bytes;
    int code;
  };
  for (const Case& c : {Case{"missing", false, "", kFileNotFound}, Case{"empty", true, "", kDiskReadError},
                        Case{"partial record", true, std::string(300, 'x'), kDiskReadError}}) {
    // A board for each case keeps the files of one case out of the next.
    TempBoard b;
    if (c.writeUsers) b.dir.write("bbs/mwork/users.dat", c.bytes);
    b.writeRoster(roster);
    FakePlatform f(b.root());
    EXPECT_EQ(runProgram(f.platform, "/4"), c.code) << c.label;
    EXPECT_EQ(b.readRoster().size(), 1u) << c.label;
    EXPECT_FALSE(b.dir.exists("members.bak")) << c.label;
  }
}

// The messages on the start-up screen: where they stand, in which colours.
// A removal stands below the box while the write that makes it is made, so
// a write that fails leaves it there.
TEST_F(VerifyMembersTest, PassMessages) {
  board.writeUsers(std::vector<UserSpec>{{"Sysop"}});
  // Sysop stands here twice and both records are found, so a repeated name alone removes nobody;
  // only Gone Guy goes.
  board.writeRoster({TempBoard::member(0, "Sysop", 5), TempBoard::member(3, "Gone Guy", 5),
                     TempBoard::member(0, "Sysop", 5)});
  // The failing round comes first, as it leaves all three members in place for the second.
  for (bool failing : {true, false}) {
    SCOPED_TRACE(failing ? "the removal's write fails" : "the removal is written");
    fake = std::make_unique<FakePlatform>(board.root());
    if (failing) fake->files.failOn(FileCall::Write, "members.bak", kDiskWriteError);
    RunContext context(fake->platform);
    context.site = readSiteConfig(context.files);
    Console& console = context.console;
    console.textColor(14);
    console.textBackground(1);
    console.clrScr();
    const Screen& s = fake->screen();
    if (failing) {
      EXPECT_THROW(verifyMembers(context), RunError);
      EXPECT_EQ(board.readRoster().size(), 3u);
      EXPECT_EQ(rowText(s, 11, 22, 58), "Verifying Member Numbers, Please Wait");
      // attrAt takes the column first, rowText the row.
      EXPECT_EQ(attrAt(s, 22, 11), attrOf(14, 1));
      EXPECT_EQ(rowText(s, 18, 33, 49), "Deleting member: ");
      EXPECT_EQ(attrAt(s, 33, 18), attrOf(12, 0));
      // The name is padded to columns 33 to 59: 8 characters and 19 blanks. Column 60 lies outside
      // that field and must keep the colours set before the call.
      EXPECT_EQ(rowText(s, 19, 33, 60), "Gone Guy" + std::string(19, ' ') + " ");
      EXPECT_EQ(attrAt(s, 33, 19), attrOf(139, 0));
      EXPECT_EQ(attrAt(s, 59, 19), attrOf(12, 0));
      EXPECT_EQ(attrAt(s, 60, 19), attrOf(14, 1));
      EXPECT_EQ(s.textAttr(), attrOf(139, 1));
      continue;
    }
    const VerifyResult result = verifyMembers(context);
    ASSERT_EQ(result.changes.size(), 1u);
    EXPECT_EQ(result.changes[0].kind, VerifyChange::Kind::NotFound);
    EXPECT_EQ(result.changes[0].record.name(), "Gone Guy");
    EXPECT_FALSE(result.rosterEmpty);
    EXPECT_EQ(board.readRoster().size(), 2u);
    // The removal blanked below the box, the first message blanked on blue.
    EXPECT_EQ(rowText(s, 18, 33, 59), std::string(27, ' '));
    EXPECT_EQ(rowText(s, 19, 33, 60), std::string(28, ' '));
    EXPECT_EQ(rowText(s, 11, 22, 61), std::string(40, ' '));
    EXPECT_EQ(attrAt(s, 22, 11), attrOf(15, 1));
  }
}

// With two removals, each write stands for the removals it makes, as the
// passes would have made them: a failure leaves the last of them shown, and
// after the first the next pass's first message, on black.
TEST_F(VerifyMembersTest, AFailedWriteLeavesItsRemovalShown) {
  board.writeUsers(std::vector<UserSpec>{{"Ann"}, {"Bob"}});
  board.writeRoster({TempBoard::member(0, "Ann", 5), TempBoard::member(3, "Gone Guy", 5),
                     TempBoard::member(1, "Bob", 5), TempBoard::member(4, "Left Lady", 5)});
  const std::vector<uint8_t> before = board.dir.readBytes("members.dat");
  for (int failing : {0, 1}) {
    SCOPED_TRACE(failing == 0 ? "the first write" : "the second write");
    fake = std::make_unique<FakePlatform>(board.root());
    // The last argument is the number of exchanges let through before the failing one: 0 stops the
    // first removal, 1 the second.
    fake->files.failOn(FileCall::Exchange, "members.dat", kAccessDenied, failing);
    EXPECT_EQ(runProgram(fake->platform, "/4"), kAccessDenied);
    const Screen& s = fake->screen();
    EXPECT_EQ(rowText(s, 18, 33, 49), "Deleting member: ");
    // The error line follows at the cursor, right after the name.
    const std::string name = failing == 0 ? "Gone Guy" : "Left Lady";
    // The last column is 32 plus the length: the 8 characters of Gone Guy fill columns 33 to 40.
    EXPECT_EQ(rowText(s, 19, 33, 32 + static_cast<int>(name.size())), name);
    EXPECT_EQ(attrAt(s, 33, 19), attrOf(139, 0));
    EXPECT_EQ(rowText(s, 11, 22, 58), "Verifying Member Numbers, Please Wait");
    EXPECT_EQ(attrAt(s, 22, 11), failing == 0 ? attrOf(14, 1) : attrOf(14, 0));
    EXPECT_EQ(fake->sink.errorLines.size(), 1u);
    if (failing == 0) {
      EXPECT_EQ(board.dir.readBytes("members.dat"), before);
    } else {
      // The first removal was already written and stays; only that of Left Lady is undone by the
      // failure.
      EXPECT_EQ(rosterNames(), (std::vector<std::string>{"Ann", "Bob", "Left Lady"}));
    }
    // Puts the four members back, so that a round never starts from what the one before it wrote.
    board.dir.writeBytes("members.dat", before);
  }
}

}  // namespace
}  // namespace vossik
