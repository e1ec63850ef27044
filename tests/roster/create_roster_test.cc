/*
 * Checks the /1 job, which builds a new membership roster from the host's user file and puts it in
 * the old one's place. Tests of the rules write users, site settings and exclusions to a scratch
 * board and read the saved roster back. Tests of failure make a file call fail or damage the host
 * file, then check the error's code and place and that the old roster is intact. Most call
 * createRoster on a prepared run, while those that need the log, the summary or the closing screen
 * go through runProgram.
 */
#include "roster/create_roster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "app/startup_banner.h"
#include "board/run_context.h"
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

// Differs from the date that runProgram works out from the fake clock, so a match in a record
// proves that it came from run.runDateText.
const char kRunDate[] = "FRIDAY 03-10-1995";

// members.cfg with the BBS directory "bbs", the range of lines 6 and 7 and
// the groups given, each as "security days dropTo".
std::string siteConfig(int lowest, int highest, const std::vector<std::vector<int>>& groups) {
  std::string text = "bbs\r\n2\r\n3\r\n7\r\n2\r\nLow: " + std::to_string(lowest) +
                     "\r\nHigh:" + std::to_string(highest) + "\r\n";
  for (const std::vector<int>& g : groups)
    text += "Sec: " + std::to_string(g[0]) + "\r\nDays:" + std::to_string(g[1]) +
            "\r\nDrop:" + std::to_string(g[2]) + "\r\n";
  return text;
}

// Tests that loop over a table build a new board, platform and run for each case, so files and
// armed failures cannot leak from one case into the next. They leave the fixture's own objects
// unused.
class CreateRosterTest : public ::testing::Test {
 protected:
  CreateRosterTest() {
    run.runDateText = kRunDate;
    run.site.bbsDirectory = "bbs";
  }

  // Runs "/1" on the start-up banner, as start-up does.
  void create() {
    // The banner has to be there first, because createRoster puts its messages on row 11 inside
    // the banner's box.
    drawStartupBanner(fake.console);
    createRoster(run);
  }
  // Returns normally after the expected error, so the caller can go on to check what the files
  // hold. Only RunError is caught; an exception of another type leaves the helper and fails the
  // test.
  void expectRunError(int code, const std::string& place) {
    try {
      create();
      ADD_FAILURE() << "no run-time error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), code);
      EXPECT_EQ(e.place(), place);
    }
  }
  // Reads the roster from disk at the time of the call, so it shows what was saved, not what the
  // run held in memory.
  std::vector<std::string> memberNames() {
    std::vector<std::string> names;
    for (const MemberRecord& m : board.readRoster()) names.push_back(m.name());
    return names;
  }
  std::vector<int> memberIndexes() {
    std::vector<int> indexes;
    for (const MemberRecord& m : board.readRoster()) indexes.push_back(m.userNumber());
    return indexes;
  }

  // Members are constructed in this order, and it must stay so: fake uses board's root, and run
  // uses fake's platform.
  TempBoard board;
  FakePlatform fake{board.root()};
  RunContext run{fake.platform};
};

// The record a new member gets, field by field.
MemberRecord expectedMember(int index, const HostUserRecord& user, int days, int dropTo) {
  MemberRecord m;
  m.setUserNumber(static_cast<int16_t>(index));
  m.setSecurityLevel(user.securityLevel());
  m.setDropToSecurity(static_cast<int16_t>(dropTo));
  // The roster's fields are narrower than some test values: a name keeps 30 characters, a phone
  // number 13 and a city 31.
  m.setName(user.name().substr(0, 30));
  m.setMemberSince(kRunDate);
  m.setDaysLeft(static_cast<int16_t>(days));
  m.setPhoneNumber(user.phoneNumber().substr(0, 13));
  m.setCityState(user.cityState().substr(0, 31));
  m.setFilesDownloaded(user.filesDownloaded());
  m.setFilesUploaded(user.filesUploaded());
  m.setKbDownloaded(user.kbDownloaded());
  m.setKbUploaded(user.kbUploaded());
  m.setMessagesPosted(user.messagesPosted());
  m.setCalls(user.calls());
  return m;
}

TEST_F(CreateRosterTest, EnrolsQualifyingUsersInHostOrderWithEveryField) {
  // The scratch board takes levels 10 to 50; groups 20 (30 days, drop to
  // 10) and 30 (90 days, drop to 0).
  const std::string longName = "Cyrus Longname-Featherstonehaug";  // 31 characters
  // The second argument is the user's index in the host file, which must equal the position in
  // this list because the roster stores it as userNumber. Sysop's level 100 is above the range.
  // Cyrus has negative counters, to be copied with their sign, and a city and phone number that
  // fill their fields exactly.
  const std::vector<HostUserRecord> users = {
      TempBoard::user({.name = "Sysop", .level = 100}, 0),
      TempBoard::user({"Ann Able", 20, 12, 3, 40, 700, 9000, 5, "Dayton, OH", "937-555-0101"}, 1),
      TempBoard::user({.name = "Bob", .level = 10}, 2),  // no group for 10
      TempBoard::user({.name = "", .level = 20}, 3),     // no name
      TempBoard::user({longName, 30, -1, -2, -3, -4, -5, -6, std::string(31, 'C'), std::string(13, '9')}, 4),
      TempBoard::user({.name = "guest", .level = 20}, 5),  // excluded in capitals
      TempBoard::user({.name = "Dee", .level = 30}, 6),    // "Dee " with its blank does not match
      TempBoard::user({"Ann Able", 30, 1, 1, 1, 1, 1, 1, "Elsewhere", "1"}, 7),  // a second Ann: enrolled too
      TempBoard::user({.name = "Eve", .level = 50}, 8),                          // in range, no group
  };
  board.writeUsers(users);
  board.dir.write("exclude.txt", "GUEST\r\nDee \r\n");
  // Old Member is not among the host's users, so his absence later shows that /1 replaces the
  // roster where /2 would extend it. The earlier backup must give way to a copy of this roster.
  board.writeRoster({TempBoard::member(0, "Old Member", 3)});
  board.dir.write("members.bak", "an earlier backup");
  const std::vector<uint8_t> oldRoster = board.dir.readBytes("members.dat");
  const std::vector<uint8_t> hostBefore = board.usersBytes();

  create();

  // Level 20 gives 30 days and a drop to 10, level 30 gives 90 days and a drop to 0. The indexes
  // 1, 4, 6 and 7 keep the host's order, with gaps where users were passed over.
  const std::vector<MemberRecord> want = {
      expectedMember(1, users[1], 30, 10), expectedMember(4, users[4], 90, 0),
      expectedMember(6, users[6], 90, 0), expectedMember(7, users[7], 90, 0)};
  std::vector<MemberRecord> got = board.readRoster();
  // Stops the test on a wrong count, since the loop below would otherwise read past the end of the
  // shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const std::vector<uint8_t> g(got[i].bytes().begin(), got[i].bytes().end());
    const std::vector<uint8_t> w(want[i].bytes().begin(), want[i].bytes().end());
    EXPECT_EQ(g, w) << "member " << i + 1;
  }
  EXPECT_EQ(got[1].name(), longName.substr(0, 30));
  EXPECT_EQ(got[1].calls(), -1);
  EXPECT_EQ(board.dir.readBytes("members.bak"), oldRoster);
  EXPECT_EQ(board.usersBytes(), hostBefore);
  // Equal bytes could also come from rewriting the same data, so this confirms that the host file
  // was never written.
  EXPECT_EQ(fake.files.callCount(FileCall::Write, "users.dat"), 0);

  const Screen& s = fake.screen();
  // The message has 28 characters, and seven blanks follow it up to column 64 in the same colours.
  EXPECT_EQ(testing::rowText(s, 11, 30, 64), "New Member Roster Complete!!       ");
  EXPECT_EQ(testing::attrAt(s, 30, 11), testing::attrOf(14, 1));
  EXPECT_EQ(testing::attrAt(s, 64, 11), testing::attrOf(14, 1));
}

TEST_F(CreateRosterTest, ExclusionsByNameInAnyCaseAndEmptyNamesNeverEnrolled) {
  struct Case {
    const char* label;
    std::string exclude;
    std::vector<std::string> enrolled;
  };
  // 31 characters, one more than the roster keeps. An exclude line matches either the full name or
  // its first 30 characters, but 29 are too few.
  const std::string longName = std::string(30, 'z') + "Q";
  std::string manyLines;
  // The user "filler 950" matches only the very last of these lines, so he stays out only if the
  // whole list is honoured.
  for (int i = 1; i <= 950; ++i) manyLines += "Filler " + std::to_string(i) + "\r\n";
  const std::vector<Case> cases = {
      {"no exclude.txt", "", {"Ann", longName.substr(0, 30), "filler 950"}},
      {"the whole 31-character name", longName + "\r\n", {"Ann", "filler 950"}},
      {"its first 30 characters", std::string(30, 'Z') + "\r\n", {"Ann", "filler 950"}},
      {"its first 29 characters",
       std::string(29, 'z') + "\r\n",
       {"Ann", longName.substr(0, 30), "filler 950"}},
      {"more than 901 non-empty lines", manyLines, {"Ann", longName.substr(0, 30)}},
      {"small letters exclude capitals", "aNN\r\n", {longName.substr(0, 30), "filler 950"}},
  };
  for (const Case& c : cases) {
    TempBoard b;
    FakePlatform f(b.root());
    RunContext r(f.platform);
    r.site.bbsDirectory = "bbs";
    // The nameless users have levels 20 and 30, which both have groups, so nothing but the empty
    // name keeps them out.
    b.writeUsers(std::vector<UserSpec>{{.name = "", .level = 20},
                                       {.name = "ANN", .level = 20},
                                       {.name = longName, .level = 20},
                                       {.name = "", .level = 30},
                                       {.name = "filler 950", .level = 30}});
    // An empty text stands for a board without the file, so none is written.
    if (!c.exclude.empty()) b.dir.write("exclude.txt", c.exclude);
    createRoster(r);
    std::vector<std::string> names;
    for (const MemberRecord& m : b.readRoster()) names.push_back(m.name());
    // The host's "ANN" is stored as spelled; it is rewritten here so that it compares equal to the
    // "Ann" in the table.
    for (std::string& n : names)
      if (n == "ANN") n = "Ann";
    EXPECT_EQ(names, c.enrolled) << c.label;
  }
}

TEST_F(CreateRosterTest, LevelRangeAndGroupsDecideWhoIsEnrolled) {
  struct Case {
    const char* label;
    int lowest;
    int highest;
    std::vector<std::vector<int>> groups;
    std::vector<int> levels;
    std::vector<int> enrolled;  // indexes
    std::vector<int> days;
  };
  // Both limits count as inside: with -5 to 5, level 5 is enrolled while -6 and 6 are not, though
  // they have groups. Where two groups name level 20, the first one's 30 days win over 5. With no
  // groups at all, level 0 alone is enrolled, with 0 days, so the users at indexes 1 and 3 get in.
  // A group for 30 does not help a user when the range ends at 20.
  const std::vector<Case> cases = {
      {"signed range",
       -5,
       5,
       {{-6, 1, 0}, {-1, 2, 0}, {0, 3, 0}, {5, 4, 0}, {6, 5, 0}},
       {-6, -1, 0, 5, 6},
       {1, 2, 3},
       {2, 3, 4}},
      {"lowest above highest", 30, 20, {{20, 1, 0}, {25, 2, 0}, {30, 3, 0}}, {20, 25, 30}, {}, {}},
      {"first matching group", 10, 50, {{20, 30, 10}, {20, 5, 1}}, {20}, {0}, {30}},
      {"no group after line 7", 0, 50, {}, {10, 0, 20, 0}, {1, 3}, {0, 0}},
      {"a group outside the range", 10, 20, {{30, 1, 0}, {20, 2, 0}}, {30, 20}, {1}, {2}},
  };
  for (const Case& c : cases) {
    TempBoard b;
    FakePlatform f(b.root());
    RunContext r(f.platform);
    r.site.bbsDirectory = "bbs";
    b.writeSiteConfig(siteConfig(c.lowest, c.highest, c.groups));
    std::vector<UserSpec> users;
    // Names come from the level, so the two users of level 0 are both "User 0", and both must be
    // enrolled.
    for (int level : c.levels) users.push_back({.name = "User " + std::to_string(level), .level = level});
    b.writeUsers(users);
    createRoster(r);
    // Even when nobody qualifies, as with lowest 30 and highest 20, an empty roster must be
    // written. Without this check a missing file could be mistaken for one.
    ASSERT_TRUE(b.dir.exists("members.dat")) << c.label;
    std::vector<int> indexes;
    std::vector<int> days;
    for (const MemberRecord& m : b.readRoster()) {
      indexes.push_back(m.userNumber());
      days.push_back(m.daysLeft());
    }
    EXPECT_EQ(indexes, c.enrolled) << c.label;
    EXPECT_EQ(days, c.days) << c.label;
  }
}

TEST_F(CreateRosterTest, TheWholeRunShowsTheEndInTheBannerBoxThenClears) {
  board.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 20}, {.name = "Bob", .level = 30}});
  EXPECT_EQ(runProgram(fake.platform, "/1"), 0);
  // Calling back() on an empty vector is undefined, so the test must stop here if no clear was
  // recorded.
  ASSERT_FALSE(fake.sink.beforeClears.empty());
  const Screen& last = fake.sink.beforeClears.back();
  // The 66 cells from column 10 to 75 are a border, 19 blanks, the 28-character message, 17 blanks
  // and a border, which puts the message at column 30.
  EXPECT_EQ(testing::rowText(last, 11, 10, 75),
            "\xBA" + std::string(19, ' ') + "New Member Roster Complete!!" + std::string(17, ' ') + "\xBA");
  EXPECT_EQ(testing::rowTrimmed(fake.screen(), 11), "");
  EXPECT_EQ(memberNames(), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(board.readRoster()[0].memberSince(), "TUESDAY 12-22-2026");  // the run's own date
  // Users and members are counted from 1 here, so Ann at index 0 is user 1. The enrolment lines
  // come before the total for the roster.
  EXPECT_EQ(board.dir.read("vossik.log"),
            "2026-12-22 09:30 /1 enrolled user 1 Ann as member 1 (level 20, 30 days)\n"
            "2026-12-22 09:30 /1 enrolled user 2 Bob as member 2 (level 30, 90 days)\n"
            "2026-12-22 09:30 /1 new roster of 2 members\n"
            "2026-12-22 09:30 /1 summary: 2 enrolled\n");
  EXPECT_FALSE(board.dir.exists("members.bak"));  // there was no roster to keep
}

// userNumber is a 16-bit signed value, so 32767 is the highest index it can hold. The users at
// 32768 and 32769 have levels that qualify, and only their position keeps them out.
TEST_F(CreateRosterTest, UsersBeyondIndex32767AreNeverEnrolled) {
  std::vector<HostUserRecord> users(32770);  // all zero: no names
  users[0] = TempBoard::user({.name = "First", .level = 20});
  users[32767] = TempBoard::user({.name = "Last That Fits", .level = 20});
  users[32768] = TempBoard::user({.name = "Too Far", .level = 20});
  users[32769] = TempBoard::user({.name = "Further", .level = 30});
  board.writeUsers(users);
  create();
  EXPECT_EQ(memberNames(), (std::vector<std::string>{"First", "Last That Fits"}));
  EXPECT_EQ(memberIndexes(), (std::vector<int>{0, 32767}));
}

TEST_F(CreateRosterTest, AnEmptyHostFileFailsOnRecordZeroLeavingTheOldRoster) {
  board.writeRoster({TempBoard::member(0, "Old", 3)});
  const std::vector<uint8_t> oldRoster = board.dir.readBytes("members.dat");
  board.dir.write("bbs/mwork/users.dat", "");
  // An empty host file counts as a failed read of the first record, not as a board without users,
  // which would have replaced the roster with an empty one.
  expectRunError(kDiskReadError, "read record 0 of bbs/mwork/users.dat");
  EXPECT_EQ(board.dir.readBytes("members.dat"), oldRoster);
  // The backup already holds the old roster, so the copy is made before the first host record is
  // read.
  EXPECT_EQ(board.dir.readBytes("members.bak"), oldRoster);
  EXPECT_TRUE(board.dir.readBytes("bbs/mwork/users.dat").empty());
  // The progress message is still on the screen, because the run ended before the closing message
  // could replace it.
  EXPECT_EQ(testing::rowText(fake.screen(), 11, 30, 53), "Creating Membership List");
  EXPECT_EQ(testing::attrAt(fake.screen(), 30, 11), testing::attrOf(14, 1));
}

TEST_F(CreateRosterTest, AMissingHostFileLeavesTheOldRoster) {
  board.writeRoster({TempBoard::member(0, "Old", 3)});
  // The place names the open, not a read: a missing file is told apart from the empty one above by
  // both code and place.
  expectRunError(kFileNotFound, "open bbs/mwork/users.dat");
  EXPECT_EQ(memberNames(), std::vector<std::string>{"Old"});
}

TEST_F(CreateRosterTest, APartialLastRecordFailsThereAndTheOldRosterStays) {
  board.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 20}, {.name = "Bob", .level = 30}});
  std::vector<uint8_t> bytes = board.usersBytes();
  // Adds 100 stray bytes after two whole records, 0 and 1, so the failure must be reported at
  // record 2.
  bytes.resize(bytes.size() + 100, 'x');
  board.dir.writeBytes("bbs/mwork/users.dat", bytes);
  expectRunError(kDiskReadError, "read record 2 of bbs/mwork/users.dat");
  // There was no roster before, so neither a partial one nor a backup or temporary file may be
  // left behind, although Ann and Bob had been read without error.
  EXPECT_FALSE(board.dir.exists("members.dat"));
  EXPECT_FALSE(board.dir.exists("members.bak"));
  EXPECT_FALSE(board.dir.exists("members.dat.tmp"));
  EXPECT_EQ(board.usersBytes(), bytes);
}

// The new roster takes members.dat's place only when it is complete; a
// failure anywhere before leaves the old one whole, and its copy in
// members.bak. A copy that cannot be made stops the run before anything
// changes.
TEST_F(CreateRosterTest, AFailureAtAnyStepLeavesTheOldRosterWhole) {
  struct Case {
    const char* label;
    FileCall call;
    const char* file;
    // Number of matching calls that succeed before the one that fails; 0 makes the first one fail.
    int skip;
    int code;
    std::string place;
    bool copied;  // members.bak holds the old roster afterwards
  };
  // The cases follow the order of the work: write and close the copy, then write, flush and close
  // the new roster. The last one skips one Close of members.dat, the one that ends reading it for
  // the copy.
  const std::vector<Case> cases = {
      {"the copy's write", FileCall::Write, "members.bak", 0, kDiskWriteError,
       "copy members.dat to members.bak", false},
      {"putting the copy in place", FileCall::Close, "members.bak", 0, kDiskWriteError,
       "copy members.dat to members.bak", false},
      {"the new records, written in one call", FileCall::Write, "members.dat", 0, kDiskWriteError,
       "write record 0 of members.dat", true},
      {"the flush", FileCall::Sync, "members.dat", 0, kDiskWriteError, "close members.dat", true},
      {"putting it in place", FileCall::Close, "members.dat", 1, kDiskWriteError, "close members.dat", true},
  };
  for (const Case& c : cases) {
    TempBoard b;
    FakePlatform f(b.root());
    RunContext r(f.platform);
    r.site.bbsDirectory = "bbs";
    b.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 20}, {.name = "Bob", .level = 30}});
    b.writeRoster({TempBoard::member(0, "Old", 3), TempBoard::member(5, "Older", 9)});
    b.dir.write("members.bak", "an earlier backup");
    const std::vector<uint8_t> oldRoster = b.dir.readBytes("members.dat");
    f.files.failOn(c.call, c.file, c.code, c.skip);
    try {
      createRoster(r);
      ADD_FAILURE() << c.label << ": no run-time error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.code) << c.label;
      EXPECT_EQ(e.place(), c.place) << c.label;
    }
    // Holds for all the cases, whether the failure came before or after the copy was made.
    EXPECT_EQ(b.dir.readBytes("members.dat"), oldRoster) << c.label;
    if (c.copied) {
      EXPECT_EQ(b.dir.readBytes("members.bak"), oldRoster) << c.label;
    } else {
      // The earlier backup survives a failed copy, so it is replaced only once the new copy is
      // complete.
      EXPECT_EQ(b.dir.read("members.bak"), "an earlier backup") << c.label;
    }
    // A failed step must also remove its temporary file.
    EXPECT_FALSE(b.dir.exists("members.dat.tmp")) << c.label;
    EXPECT_FALSE(b.dir.exists("members.bak.tmp")) << c.label;
  }
}

// A "/1" that fails logs no enrolment: the new roster that held them was
// dropped. Its summary says what the files hold: nobody enrolled, the old
// roster where there was one.
TEST(CreateRosterRun, AFailedRunLogsNoEnrolmentTheRosterDoesNotHold) {
  struct Case {
    const char* label;
    bool oldRoster;
    FileCall call;  // Read: users.dat ends in 100 stray bytes instead
    const char* file;
    int skip;
    int code;
    std::string place;
  };
  // The skip count depends on what was there before. With an old roster two closes of members.dat
  // come first, so the third has to fail. Without one there is nothing to keep or copy, and the
  // first close is already the new roster's.
  const std::vector<Case> cases = {
      {"a host record that cannot be read", true, FileCall::Read, "", 0, kDiskReadError,
       "read record 2 of bbs/mwork/users.dat"},
      {"... and no roster before", false, FileCall::Read, "", 0, kDiskReadError,
       "read record 2 of bbs/mwork/users.dat"},
      {"the new roster's write", true, FileCall::Write, "members.dat", 0, kDiskWriteError,
       "write record 0 of members.dat"},
      {"its flush", true, FileCall::Sync, "members.dat", 0, kDiskWriteError, "close members.dat"},
      // The closes before: the undo record's read of the roster it keeps,
      // and the copy's of members.dat.
      {"its rename into place", true, FileCall::Close, "members.dat", 2, kDiskWriteError,
       "close members.dat"},
      {"... and no roster before", false, FileCall::Close, "members.dat", 0, kDiskWriteError,
       "close members.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempBoard b;
    b.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 20}, {.name = "Bob", .level = 30}});
    // For these cases the file itself is damaged and no call is made to fail: two whole records
    // and 100 more bytes give an error at record 2.
    if (c.call == FileCall::Read) {
      std::vector<uint8_t> bytes = b.usersBytes();
      bytes.resize(bytes.size() + 100, 'x');
      b.dir.writeBytes("bbs/mwork/users.dat", bytes);
    }
    if (c.oldRoster) b.writeRoster({TempBoard::member(0, "Old", 3)});
    const std::vector<uint8_t> before = c.oldRoster ? b.dir.readBytes("members.dat") : std::vector<uint8_t>();
    FakePlatform f(b.root());
    if (c.call != FileCall::Read) f.files.failOn(c.call, c.file, c.code, c.skip);
    // runProgram does not let the error escape; it returns the error's code as its result, so the
    // files and the log can be checked afterwards.
    EXPECT_EQ(runProgram(f.platform, "/1"), c.code);
    // A failed run neither removes an existing roster nor creates one where there was none.
    EXPECT_EQ(b.dir.exists("members.dat"), c.oldRoster);
    if (c.oldRoster) {
      EXPECT_EQ(b.dir.readBytes("members.dat"), before);
    }
    const std::string stamp = "2026-12-22 09:30 /1 ";
    // The error, then the summary of what the run had done before it.
    const std::string counts = "ended by run-time error " + std::to_string(c.code) + " (" +
                               runErrorMeaning(c.code) + ") at " + c.place +
                               "; done: " + (c.oldRoster ? "0 enrolled, old roster kept" : "0 enrolled");
    // The backup line appears only where there was a roster to copy. It stays in the log after the
    // failure, because members.bak is really there.
    std::string log = c.oldRoster ? stamp + "old roster kept in members.bak\n" : "";
    log += stamp + "run-time error " + std::to_string(c.code) + " at " + c.place + "\n";
    log += stamp + "summary: " + counts + "\n";
    // Compares the whole log, so a stray line saying that Ann or Bob was enrolled would fail the
    // test.
    EXPECT_EQ(b.dir.read("vossik.log"), log);
    // The same summary is also given after the screen output, there without the date and time.
    EXPECT_EQ(f.afterTranscript, "/1 summary: " + counts + "\n");
  }
}

}  // namespace
}  // namespace vossik
