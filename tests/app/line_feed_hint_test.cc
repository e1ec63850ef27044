#include <gtest/gtest.h>

#include <string>

#include "app/program.h"
#include "support/fake_platform.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::FakePlatform;
using testing::TempBoard;

const char kLineFeedHint[] =
    "members.cfg line 1 ends with a line feed alone; Vossik reads DOS line ends (CR LF): convert the file "
    "with unix2dos";

TEST(LineFeedHint, FollowsTheErrorLineOnStandardErrorAndInTheLog) {
  TempBoard board;
  board.writeRoster({TempBoard::member(0, "Ann Lee", 30)});
  // Line 1 rewritten with a line feed alone: line 4 is read where line 5
  // stands, and the number for line 5 from line 6's label.
  board.writeSiteConfig("bbs\nScratch board\r\nfor tests\r\n7\r\n2\r\nLow: 10\r\nHigh:50\r\n");
  FakePlatform fake(board.root());
  EXPECT_EQ(runProgram(fake.platform, "/2"), 106);
  ASSERT_EQ(fake.sink.errorLines.size(), 1u);
  EXPECT_EQ(fake.sink.errorLines[0], "Runtime error 106 at read members.cfg line 5.");
  EXPECT_EQ(fake.standardError, std::string(kLineFeedHint) + "\n");
  const std::string log = board.dir.read("vossik.log");
  EXPECT_NE(log.find(" /2 run-time error 106 at read members.cfg line 5\n"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string(" /2 ") + kLineFeedHint + "\n"), std::string::npos) << log;

  // Without a line feed alone the error line stands alone.
  board.writeSiteConfig("bbs\r\nScratch board\r\nfor tests\r\n7\r\nx\r\n");
  FakePlatform again(board.root());
  EXPECT_EQ(runProgram(again.platform, "/2"), 106);
  EXPECT_EQ(again.standardError, "");
}

}  // namespace
}  // namespace vossik
