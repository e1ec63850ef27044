/*
 * Checks the /2 job, which appends host users to an existing roster when their security level has
 * a group and their name is neither empty, excluded nor already on the roster. The tests write
 * user, roster and exclusion files to a scratch board, run one or more passes, then read the
 * roster back from disk. Enrolment calls addNewMembers directly with a prepared run, while the
 * repeat test uses runProgram with a new platform per pass, so only the files carry over.
 */
#include "roster/add_new_members.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "board/run_context.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::attrAt;
using testing::attrOf;
using testing::FakePlatform;
using testing::rowText;
using testing::TempBoard;
using testing::UserSpec;

// One enrolment pass on a board, in the colours the daily event sets.
struct Enrolment {
  explicit Enrolment(const TempBoard& board) : fake(board.root()), run(fake.platform) {
    // addNewMembers is called without the program's start-up here, so the date, directory, log and
    // colours it relies on are set by hand.
    run.runDateText = "TUESDAY 12-22-2026";
    run.site.bbsDirectory = "bbs";
    run.log.start(fake.clock.time, "/2");
    fake.console.textColor(15);
    fake.console.textBackground(1);
  }
  void operator()() { addNewMembers(run); }

  FakePlatform fake;
  RunContext run;
};

std::vector<std::string> names(const std::vector<MemberRecord>& roster) {
  std::vector<std::string> result;
  for (const MemberRecord& m : roster) result.push_back(m.name());
  return result;
}

TEST(AddNewMembers, AppendsQualifyingUsersAsNewMembers) {
  TempBoard board;
  // Groups: 20 (30 days, drop to 10) and 30 (90 days, drop to 0); lines 6
  // and 7 (10 to 50) do not apply here.
  board.writeSiteConfig(
      "bbs\r\n\r\n\r\n7\r\n2\r\nLow: 25\r\nHigh:26\r\nSec: 20\r\nDays:30\r\nDrop:10\r\nSec: "
      "30\r\nDays:90\r\nDrop:0\r\n");
  // Phone and city are longer than the roster's fields: 15 characters are cut to 13, and the city
  // loses its final "345" to fit 31.
  UserSpec ann{"Ann Lee",        30, 12, 3, 40, 500, 6000, 7, "A very long city name, State 12345",
               "555-123-4567-89"};
  // Levels 20 and 30 both lie outside Low 25 and High 26, yet both Anns are enrolled, so only the
  // groups decide. Bob's 40 has no group. The second Ann shows that a name added in this pass does
  // not block a later user of the same name.
  board.writeUsers(std::vector<UserSpec>{{"Old Member", 20}, {"Bob", 40}, ann, {"Ann Lee", 20}});
  board.writeRoster({TempBoard::member(0, "Old Member", 5)});
  Enrolment enrol(board);
  enrol();

  std::vector<MemberRecord> roster = board.readRoster();
  ASSERT_EQ(names(roster), (std::vector<std::string>{"Old Member", "Ann Lee", "Ann Lee"}));
  MemberRecord expected;
  expected.setUserNumber(2);
  expected.setSecurityLevel(30);
  expected.setDropToSecurity(0);
  expected.setName("Ann Lee");
  expected.setMemberSince("TUESDAY 12-22-2026");
  expected.setDaysLeft(90);
  expected.setPhoneNumber("555-123-4567-");
  expected.setCityState("A very long city name, State 12");
  expected.setCalls(12);
  expected.setFilesUploaded(3);
  expected.setFilesDownloaded(40);
  expected.setKbUploaded(500);
  expected.setKbDownloaded(6000);
  expected.setMessagesPosted(7);
  // Compares the whole record, so bytes that no setter above touched must match a fresh
  // MemberRecord too.
  EXPECT_TRUE(std::equal(roster[1].bytes().begin(), roster[1].bytes().end(), expected.bytes().begin()));
  EXPECT_EQ(roster[2].userNumber(), 3);
  EXPECT_EQ(roster[2].daysLeft(), 30);
  EXPECT_EQ(roster[2].dropToSecurity(), 10);

  // The log counts from 1 and the roster stores indexes from 0: userNumber 2 appears as user 3,
  // and roster[1] as member 2.
  EXPECT_EQ(board.dir.read("vossik.log"),
            "2026-12-22 09:30 /2 enrolled user 3 Ann Lee as member 2 (level 30, 90 days)\n"
            "2026-12-22 09:30 /2 enrolled user 4 Ann Lee as member 3 (level 20, 30 days)\n");

  const Screen& s = enrol.fake.screen();
  EXPECT_EQ(rowText(s, 13, 15, 49), "New Members Check Complete         ");
  EXPECT_EQ(rowText(s, 14, 15, 44), "New Members Have Been Added!  ");
  EXPECT_EQ(attrAt(s, 15, 13), attrOf(15, 1));
  EXPECT_EQ(attrAt(s, 15, 14), attrOf(15, 1));
  EXPECT_EQ(enrol.fake.clock.pauses, std::vector<int>{500});
}

TEST(AddNewMembers, SecondRunAddsNobody) {
  TempBoard board;
  // A 31-character host name: the roster keeps 30 of them, and the next
  // pass must still know him.
  const std::string longName = "Maximilian Alexander Fitzgerald";
  board.writeUsers(std::vector<UserSpec>{{longName, 20}, {"Cy", 20}});
  board.writeRoster({TempBoard::member(0, "Zed", 5)});
  for (int pass = 0; pass < 2; ++pass) {
    FakePlatform f(board.root());
    EXPECT_EQ(runProgram(f.platform, "/2"), 0);
    // The program clears the screen at its end, so the closing message is read from the snapshot
    // taken before the last clear.
    const Screen& last = f.sink.beforeClears.back();
    EXPECT_EQ(rowText(last, 14, 15, 48),
              pass == 0 ? "New Members Have Been Added!      " : "No New Members To Add Today!      ");
  }
  // Two passes, yet one entry per user: the second pass matched the cut 30-character name to the
  // 31-character host name.
  EXPECT_EQ(names(board.readRoster()), (std::vector<std::string>{"Zed", longName.substr(0, 30), "Cy"}));
}

TEST(AddNewMembers, WhoIsNeverEnrolled) {
  TempBoard board;
  // More than 901 non-empty exclude.txt lines leave no room for the empty
  // entries that once kept empty names out.
  std::string exclude;
  for (int i = 0; i < 950; ++i) exclude += "Someone " + std::to_string(i) + "\r\n";
  exclude += "dee dawn\r\n";
  board.dir.write("exclude.txt", exclude);
  board.writeRoster({TempBoard::member(0, "ann LEE", 5)});
  std::vector<HostUserRecord> users = {TempBoard::user({"ANN lee", 20}), TempBoard::user({"", 20}),
                                       TempBoard::user({"Dee Dawn", 20}), TempBoard::user({"Eve", 20})};
  // The last indexes that fit userNumber and the first two that do not.
  users.resize(32770, TempBoard::user({"Nobody", 99}));
  users[32767] = TempBoard::user({"Last Fit", 20});
  users[32768] = TempBoard::user({"Too Far", 20});
  users[32769] = TempBoard::user({"Further", 20});
  board.writeUsers(users);
  Enrolment enrol(board);
  enrol();

  std::vector<MemberRecord> roster = board.readRoster();
  ASSERT_EQ(names(roster), (std::vector<std::string>{"ann LEE", "Eve", "Last Fit"}));
  // Eve is at index 3, and her number stays 3 although the three users before her were passed
  // over.
  EXPECT_EQ(roster[1].userNumber(), 3);
  EXPECT_EQ(roster[2].userNumber(), 32767);
}

}  // namespace
}  // namespace vossik
