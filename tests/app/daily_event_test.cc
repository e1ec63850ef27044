#include "app/daily_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "board/notice_templates.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"
#include "util/date_time_text.h"

namespace vossik {
namespace {

using testing::attrAt;
using testing::FakePlatform;
using testing::rowText;
using testing::TempBoard;
using testing::UserSpec;

std::string templateText(const FakePlatform& fake, int slot) {
  TemplateValues values{dateText(fake.clock.time), timeText(fake.clock.time), "7", "2"};
  std::string text;
  for (const std::string& line : buildDefaultTemplate(values, false, slot)) text += line + "\r\n";
  return text;
}

std::vector<std::string> names(const std::vector<MemberRecord>& roster) {
  std::vector<std::string> result;
  for (const MemberRecord& m : roster) result.push_back(m.name() + " " + std::to_string(m.daysLeft()));
  return result;
}

// Warnings at 7 and 2 days; groups 20 (30 days, drop to 10), 30 (90, drop to 0).
TEST(DailyEvent, CountsDownWarnsExpiresWritesNoticesThenEnrols) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{
      {"Ann Lee", 20}, {"Bob Ray", 20}, {"Cy Fox", 30}, {"Dee Dawn", 20}, {"Eve Oak", 10}, {"Fay Elm", 20}});
  board.writeRoster({TempBoard::member(0, "Ann Lee", 7), TempBoard::member(1, "Bob Ray", 0, 20, 10),
                     TempBoard::member(2, "Cy Fox", 0, 30, 0), TempBoard::member(5, "Fay Elm", 2)});
  FakePlatform fake(board.root());
  ASSERT_EQ(runProgram(fake.platform, ""), 0);

  // Bob dropped to 10, which has no group; Cy kept 30 and is enrolled anew.
  std::vector<MemberRecord> roster = board.readRoster();
  EXPECT_EQ(names(roster), (std::vector<std::string>{"Ann Lee 6", "Fay Elm 1", "Cy Fox 90", "Dee Dawn 30"}));
  EXPECT_EQ(board.readUsers()[1].securityLevel(), 10);
  EXPECT_EQ(board.readUsers()[2].securityLevel(), 30);
  EXPECT_EQ(board.dir.read("bbs/display/1.ANS"), templateText(fake, 1));
  EXPECT_EQ(board.dir.read("bbs/display/1.BBS"), templateText(fake, 2));
  EXPECT_EQ(board.dir.read("bbs/display/6.ANS"), templateText(fake, 3));
  EXPECT_EQ(board.dir.read("bbs/display/6.BBS"), templateText(fake, 4));
  for (const char* none : {"2.ANS", "3.ANS", "4.ANS"})
    EXPECT_FALSE(board.dir.exists(std::string("bbs/display/") + none));
  // Each warning is logged once its two files are written.
  EXPECT_EQ(board.dir.read("vossik.log"),
            "2026-12-22 09:30 daily membership of member 2, user 2 Bob Ray expired: level 20 -> 10\n"
            "2026-12-22 09:30 daily membership of member 3, user 3 Cy Fox expired: level kept\n"
            "2026-12-22 09:30 daily removed member 2, user 2 Bob Ray from the roster: expired\n"
            "2026-12-22 09:30 daily removed member 3, user 3 Cy Fox from the roster: expired\n"
            "2026-12-22 09:30 daily first warning for member 1, user 1 Ann Lee (7 days left), notice files "
            "1.ANS and 1.BBS\n"
            "2026-12-22 09:30 daily second warning for member 4, user 6 Fay Elm (2 days left), notice files "
            "6.ANS and 6.BBS\n"
            "2026-12-22 09:30 daily enrolled user 3 Cy Fox as member 3 (level 30, 90 days)\n"
            "2026-12-22 09:30 daily enrolled user 4 Dee Dawn as member 4 (level 20, 30 days)\n"
            "2026-12-22 09:30 daily daily: 2 counted down, 1 first warning, 1 second warning, 2 expired (1 "
            "level dropped), 2 removed, 2 enrolled, 4 notice files\n");
  // Without a terminal the summary follows the transcript.
  EXPECT_EQ(
      fake.afterTranscript,
      "daily: 2 counted down, 1 first warning, 1 second warning, 2 expired (1 level dropped), 2 removed, 2 "
      "enrolled, 4 notice files\n");

  // The progress area just before the closing clear.
  const Screen& box = fake.sink.beforeClears.back();
  EXPECT_EQ(rowText(box, 9, 15, 40), "Updating Member Days Left!");
  EXPECT_EQ(rowText(box, 10, 15, 41), "Expired Members Deleted!   ");
  EXPECT_EQ(rowText(box, 11, 15, 46), "Creating File: BBS\\DISPLAY\\6.ANS");
  EXPECT_EQ(rowText(box, 13, 15, 49), "New Members Check Complete         ");
  EXPECT_EQ(rowText(box, 14, 15, 44), "New Members Have Been Added!  ");
  EXPECT_EQ(attrAt(box, 15, 14), 0x1F);

  const Screen& end = fake.screen();
  EXPECT_EQ(end.cursorColumn(), 1);
  EXPECT_EQ(end.cursorRow(), 3);
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column)
      ASSERT_EQ(end.cell(column, row), (Cell{' ', 0x0F})) << column << "," << row;
}

TEST(DailyEvent, WhenEveryMemberExpiresTheEmptyRosterIsFilledAgain) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{{"Cy Fox", 30}, {"Ann Lee", 20}});
  board.writeRoster({TempBoard::member(0, "Cy Fox", 0, 30, 0), TempBoard::member(1, "Ann Lee", 0, 20, 10)});
  FakePlatform fake(board.root());
  ASSERT_EQ(runProgram(fake.platform, ""), 0);
  EXPECT_EQ(names(board.readRoster()), std::vector<std::string>{"Cy Fox 90"});
  EXPECT_EQ(board.readRoster("members.bak").size(), 2u);
}

TEST(DailyEvent, ASecondEventOnOneDateSaysSoAndCountsDownAgain) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{{"Ann Lee", 20}});
  board.writeRoster({TempBoard::member(0, "Ann Lee", 10)});
  FakePlatform first(board.root());
  ASSERT_EQ(runProgram(first.platform, ""), 0);
  EXPECT_EQ(first.afterTranscript.find("already ran"), std::string::npos);
  FakePlatform second(board.root());
  second.clock.time.minute = 45;
  ASSERT_EQ(runProgram(second.platform, ""), 0);
  EXPECT_EQ(board.readRoster()[0].daysLeft(), 8);
  const std::string again = "the daily event already ran today at 09:30; members were counted down again\n";
  EXPECT_EQ(second.afterTranscript.substr(0, again.size()), again);
  const std::string log = board.dir.read("vossik.log");
  EXPECT_NE(log.find("2026-12-22 09:45 daily " + again), std::string::npos) << log;
}

}  // namespace
}  // namespace vossik
