/*
 * Checks the printed form of a member and how it reaches the printer. The first tests fix the
 * exact text of memberPrintout; the later ones use that function to build what they expect from
 * printMember and printAllMembers, so they test the jobs, page breaks and cursor rather than the
 * wording.
 */
#include "roster/roster_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "support/fake_platform.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::FakePlatform;
using testing::TempBoard;

// Values vary with i, so records printed twice or in the wrong order change the text.
MemberRecord sample(int i) {
  MemberRecord m = TempBoard::member(10 + i, "Member " + std::to_string(i), 30 - i, 20 + i, 5);
  m.setPhoneNumber("555-010" + std::to_string(i));
  m.setCityState("Dayton, OH");
  return m;
}

// Labels are filled with dots to 50 characters. The stored user number -1 prints as 0, the member
// number is the argument 901 and not part of the record, and name bytes above 127 pass through
// unchanged.
TEST(RosterPrintTest, RecordIsNineLinesOfPaddedLabels) {
  MemberRecord m = TempBoard::member(-1, "J\x81rgen M\x94ller", -3, 32767, 10);
  m.setMemberSince("FRIDAY 03-10-1995");
  m.setPhoneNumber("513-555-0100");
  m.setCityState("Dayton, OH");
  m.setCalls(99);
  EXPECT_EQ(memberPrintout(m, 901),
            "User Number On BBS:...............................0\r\n"
            "Member Number:....................................901\r\n"
            "Members Name:.....................................J\x81rgen M\x94ller\r\n"
            "Original Member Date:.............................FRIDAY 03-10-1995\r\n"
            "Days Left:........................................-3\r\n"
            "Members Phone Number:.............................513-555-0100\r\n"
            "Members City/State:...............................Dayton, OH\r\n"
            "Member Security Level:............................32767\r\n"
            "\r\n");
}

// 32767 + 1 must print as 32768 and not wrap to a negative number; 55 characters are the label's
// 50 and the five digits.
TEST(RosterPrintTest, UserNumberIsShownPastSixteenBits) {
  EXPECT_EQ(memberPrintout(TempBoard::member(32767, "A", 1), 1).substr(0, 55),
            "User Number On BBS:...............................32768");
}

TEST(RosterPrintTest, PrintMemberIsOneJobAndHomesTheCursor) {
  TempBoard board;
  FakePlatform fake(board.root());
  // Moves the cursor away from the corner first, so that its return to column 1, row 1 can be
  // seen.
  fake.console.gotoXY(40, 12);
  printMember(fake.printer, fake.console, sample(2), 3);
  ASSERT_EQ(fake.printer.jobs.size(), 1u);
  EXPECT_EQ(fake.printer.jobs[0], memberPrintout(sample(2), 3));
  EXPECT_EQ(fake.screen().cursorColumn(), 1);
  EXPECT_EQ(fake.screen().cursorRow(), 1);
}

TEST(RosterPrintTest, AllMembersSixToAPageWithFormFeeds) {
  for (int count : {1, 6, 7, 12}) {
    TempBoard board;
    std::vector<MemberRecord> roster;
    std::string expected;
    for (int i = 0; i < count; ++i) {
      roster.push_back(sample(i));
      expected += memberPrintout(sample(i), i + 1);
      // A form feed follows each full page, even at the end of the job: 6 members give one, 7
      // still one, 12 two, and a single member none.
      if ((i + 1) % 6 == 0) expected += '\f';
    }
    board.writeRoster(roster);
    FakePlatform fake(board.root());
    printAllMembers(fake.printer, fake.files);
    ASSERT_EQ(fake.printer.jobs.size(), 1u) << count;
    EXPECT_EQ(fake.printer.jobs[0], expected) << count;
  }
}

}  // namespace
}  // namespace vossik
