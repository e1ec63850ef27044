/*
 * Drives the dialogue with scripted keys against a temporary board and a fake platform, then
 * checks the screen and the host's user file. When the keys run out, the wait for the next one
 * throws BreakRequested, which leaves the question under test on the screen. The tests before the
 * last two call the dialogue directly; the last two run the whole program with "/6", where exit
 * code, backup, log and error line come into play.
 */
#include "ratio/change_security.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "board/run_context.h"
#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::attrAt;
using testing::attrOf;
using testing::backgroundAt;
using testing::FakePlatform;
using testing::FileCall;
using testing::rowText;
using testing::rowTrimmed;
using testing::TempBoard;
using testing::UserSpec;

// The box's rows from its left edge, column 15, to its right edge, 65.
std::string boxRow(const Screen& s, int row) {
  std::string text = rowText(s, row, 15, 65);
  // A blank row gives the empty string: find_last_not_of returns npos, and npos + 1 wraps to 0.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class ChangeSecurityTest : public ::testing::Test {
 protected:
  // The directory is set by hand because the dialogue is called without the program's start-up
  // around it. Two users share level 10, so a change has to reach more than one record; -1 and 0
  // add a negative level and a nameless user.
  ChangeSecurityTest() {
    run.site.bbsDirectory = "bbs";
    board.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 10},
                                           {.name = "Bob", .level = 20},
                                           {.name = "Cy", .level = 10},
                                           {.name = "Di", .level = -1},
                                           {.name = "", .level = 0}});
  }

  // Runs the dialogue on `keys`; false when it was still waiting for a key
  // when they ran out, which is where a test looks at the screen.
  bool dialogue(const std::string& keys) {
    fake.keyboard.type(keys);
    try {
      changeSecurityLevels(run);
      return true;
    } catch (const BreakRequested&) {
      return false;
    }
  }
  // Reads the file in record order and bypasses the fake's call counter: a test can call this and
  // still expect no opens of users.dat.
  std::vector<int> levels() {
    std::vector<int> result;
    for (const HostUserRecord& u : board.readUsers()) result.push_back(u.securityLevel());
    return result;
  }
  const Screen& screen() { return fake.screen(); }
  void expectEndedInWhiteOnBlack() {
    EXPECT_TRUE(screen().fullWindow());
    EXPECT_EQ(screen().textAttr(), attrOf(15, 0));
  }

  // The order of these members matters, since each is built from the one before: the fake needs
  // the board's root, the context the fake's platform.
  TempBoard board;
  FakePlatform fake{board.root()};
  RunContext run{fake.platform};
  const std::vector<int> unchanged{10, 20, 10, -1, 0};
};

TEST_F(ChangeSecurityTest, FirstQuestionInABoxWithItsShadowUnderTheTitle) {
  EXPECT_FALSE(dialogue(""));
  const Screen& s = screen();
  EXPECT_EQ(rowText(s, 5, 9, 39), "Vossik - Change Security Levels");
  EXPECT_EQ(attrAt(s, 9, 5), attrOf(15, 1));
  EXPECT_EQ(backgroundAt(s, 1, 1), 1);
  EXPECT_EQ(boxRow(s, 7), "");
  EXPECT_EQ(boxRow(s, 8), " Change Security Levels? Are You Sure?");
  EXPECT_EQ(boxRow(s, 9), " <Y>es <N>o ?");
  EXPECT_EQ(attrAt(s, 16, 8), attrOf(14, 5));
  // The text fills 13 columns, 15 to 27. The cursor at 29 leaves one blank after the question
  // mark, which boxRow trims.
  EXPECT_EQ(s.cursorColumn(), 15 + 14);
  // The box (15,7)-(65,12) on magenta, its shadow two columns right and one
  // row down on black, blue around them.
  struct Cell {
    int column, row, background;
  };
  // The shadow lies behind columns 17 to 67 and rows 8 to 13, so 16,13 and 66,7 are still blue
  // just outside its corners, as is 68,10 past its right edge.
  for (const Cell& c : std::vector<Cell>{{15, 7, 5},
                                         {65, 12, 5},
                                         {66, 8, 0},
                                         {67, 13, 0},
                                         {17, 13, 0},
                                         {16, 13, 1},
                                         {66, 7, 1},
                                         {68, 10, 1},
                                         {14, 7, 1}})
    EXPECT_EQ(backgroundAt(s, c.column, c.row), c.background) << c.column << "," << c.row;
}

TEST_F(ChangeSecurityTest, AnyAnswerButYesEndsWithoutAChange) {
  // Enter and Escape count as a no here as well. Each key gets its own board and platform, so no
  // call count or screen carries over.
  for (const char* key : {"n", "N", "q", "x", "\r", "\x1b"}) {
    TempBoard b;
    b.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 10}});
    FakePlatform f(b.root());
    RunContext r(f.platform);
    r.site.bbsDirectory = "bbs";
    f.keyboard.type(key);
    changeSecurityLevels(r);
    EXPECT_TRUE(f.screen().fullWindow()) << key;
    EXPECT_EQ(f.screen().textAttr(), attrOf(15, 0)) << key;
    EXPECT_EQ(f.files.callCount(FileCall::Open, "users.dat"), 0) << key;
  }
}

TEST_F(ChangeSecurityTest, TheLevelPromptsReplaceTheTitle) {
  EXPECT_FALSE(dialogue("y 10\r"));
  const Screen& s = screen();
  EXPECT_EQ(rowTrimmed(s, 5), "");
  EXPECT_EQ(boxRow(s, 8), "  Change Which Security Level:  10");
  EXPECT_EQ(boxRow(s, 9), "  To What Security Level:");
  EXPECT_EQ(attrAt(s, 17, 8), attrOf(14, 5));
  // The prompt and its blank fill columns 15 to 45, the typed space stands in 46 and the 1 of 10
  // in 47.
  EXPECT_EQ(attrAt(s, 47, 8), attrOf(11, 5));  // what was typed
  EXPECT_EQ(backgroundAt(s, 67, 13), 0);
}

// A leading blank is accepted, but a trailing or inner one is not, nor is a sign without digits or
// a value outside -32768 to 32767. The retry goes back to the first prompt even when the second
// number was the bad one, so row 9 must be empty again.
TEST_F(ChangeSecurityTest, ANumberThatDoesNotConvertAsksForBothAgain) {
  // Second line: a bad second number after a good first one.
  for (const char* bad :
       {"\r", "abc\r", "10 \r", "1 0\r", "32768\r", "-32769\r", "+\r", "1-\r", "10\r2x\r"}) {
    TempBoard b;
    b.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 10}});
    FakePlatform f(b.root());
    RunContext r(f.platform);
    r.site.bbsDirectory = "bbs";
    f.keyboard.type(std::string("y") + bad);
    EXPECT_THROW(changeSecurityLevels(r), BreakRequested);
    EXPECT_EQ(boxRow(f.screen(), 8), "  Change Which Security Level:") << bad;
    EXPECT_EQ(boxRow(f.screen(), 9), "") << bad;
    EXPECT_EQ(attrAt(f.screen(), 17, 8), attrOf(14, 5)) << bad;
  }
}

// The blanks typed before 10 do not reach the confirmation. The old level stands in columns 37 and
// 38, the new one takes six columns from 58 to 63, hence a check at both of its ends.
TEST_F(ChangeSecurityTest, TheConfirmationShowsBothLevelsInTheirColours) {
  EXPECT_FALSE(dialogue("y  10\r-32768\r"));
  const Screen& s = screen();
  EXPECT_EQ(boxRow(s, 7), "");
  EXPECT_EQ(boxRow(s, 8), "  Change All Security 10 Users To Security -32768");
  EXPECT_EQ(boxRow(s, 9), "  <Y>es <N>o <Q>uit?");
  EXPECT_EQ(attrAt(s, 15, 8), attrOf(14, 5));
  EXPECT_EQ(attrAt(s, 37, 8), attrOf(15, 5));
  EXPECT_EQ(attrAt(s, 39, 8), attrOf(14, 5));
  EXPECT_EQ(attrAt(s, 58, 8), attrOf(143, 5));
  EXPECT_EQ(attrAt(s, 63, 8), attrOf(143, 5));
  EXPECT_EQ(attrAt(s, 17, 9), attrOf(15, 5));
}

// The keys x, 7, blank and Enter leave the confirmation waiting; n then moves on to the next
// question without the host file having been opened.
TEST_F(ChangeSecurityTest, NoChangesNothingAndOtherKeysAreIgnoredSilently) {
  EXPECT_FALSE(dialogue("y10\r20\rx7 \rn"));
  EXPECT_EQ(levels(), unchanged);
  EXPECT_EQ(fake.files.callCount(FileCall::Open, "users.dat"), 0);
  const Screen& s = screen();
  EXPECT_EQ(boxRow(s, 8), "  Change More Securities?");
  EXPECT_EQ(boxRow(s, 9), "  <Y>es <N>o <Q>uit ?");
  EXPECT_EQ(attrAt(s, 17, 8), attrOf(15, 5));
}

TEST_F(ChangeSecurityTest, ExtendedKeysAnswerNoQuestion) {
  // Shift-F6 (89, a capital Y), PgDn (81, Q), Down (80, P), Alt+Y (21),
  // Ctrl+Space (3): at each of the three questions.
  std::string stray;
  // An extended key arrives as a NUL and then its scan code. The two-character list keeps the NUL,
  // where a C string would end at it. Taken as a plain key, 89 would answer yes and 81 quit.
  for (char scanCode : {89, 81, 80, 21, 3}) stray += std::string{'\0', scanCode};
  EXPECT_FALSE(dialogue(stray + "y10\r20\r" + stray + "n" + stray));
  EXPECT_EQ(levels(), unchanged);
  // Nothing left over means that both bytes of each pair were read.
  EXPECT_EQ(fake.keyboard.remaining(), 0u);
  EXPECT_EQ(boxRow(screen(), 8), "  Change More Securities?");
}

// Unlike a no at the first or the last question, quitting here leaves the box as the current
// window, with its colours and the confirmation still in it.
TEST_F(ChangeSecurityTest, QuitAtTheConfirmationReturnsAtOnceInTheBox) {
  EXPECT_TRUE(dialogue("y10\r20\rq"));
  EXPECT_EQ(levels(), unchanged);
  EXPECT_EQ(screen().currentWindow(), (TextWindow{15, 7, 65, 12}));
  EXPECT_EQ(screen().textAttr(), attrOf(15, 5));
  EXPECT_EQ(boxRow(screen(), 9), "  <Y>es <N>o <Q>uit?");
}

TEST_F(ChangeSecurityTest, YesChangesEveryUserOfTheLevel) {
  EXPECT_TRUE(dialogue("y10\r20\ryn"));
  EXPECT_EQ(levels(), (std::vector<int>{20, 20, 20, -1, 0}));
  expectEndedInWhiteOnBlack();
}

// Each round works on what the one before left: 10 to 20 puts three users at 20, and these go on
// to 30. Then -1 to 0 brings Di level with the nameless user, and 0 to -1 takes both back. The
// plus sign of +0 is accepted.
TEST_F(ChangeSecurityTest, SeveralChangesInOneRunApplyInOrder) {
  // 10 to 20, then (any key but N or Q) 20 to 30, then -1 to 0 and 0 to -1
  // in a third and fourth.
  EXPECT_TRUE(
      dialogue("y10\r20\rYx20\r30\rY "
               "-1\r0\ry"
               "y+0\r-1\rYQ"));
  EXPECT_EQ(levels(), (std::vector<int>{30, 30, 30, -1, -1}));
  expectEndedInWhiteOnBlack();
  std::vector<uint8_t> bytes = board.usersBytes();
  // The fifth record of 256 bytes holds -1 as a 16-bit value in two bytes, both 0xFF.
  EXPECT_EQ(bytes[4 * 256 + 133], 0xFF);
  EXPECT_EQ(bytes[4 * 256 + 134], 0xFF);
}

TEST_F(ChangeSecurityTest, AnotherChangeStartsOnAFreshScreen) {
  EXPECT_FALSE(dialogue("y10\r20\rnx"));
  // Clears of the whole screen: the dialogue's start and each level round.
  EXPECT_EQ(fake.sink.beforeClears.size(), 3u);
  EXPECT_EQ(boxRow(screen(), 8), "  Change Which Security Level:");
}

TEST_F(ChangeSecurityTest, TheWholeRunEndsWhiteOnBlackWithExitCodeZero) {
  // Taken before either change: users.bak must still equal it after the second one, which
  // therefore may not renew the copy.
  const std::vector<uint8_t> before = board.usersBytes();
  fake.keyboard.type("y10\r11\ryy20\r21\ryq");
  EXPECT_EQ(runProgram(fake.platform, "/6"), 0);
  EXPECT_EQ(levels(), (std::vector<int>{11, 21, 11, -1, 0}));
  // The copy taken before the first change, and a line per change.
  EXPECT_EQ(board.dir.readBytes("users.bak"), before);
  EXPECT_EQ(board.dir.read("vossik.log"),
            "2026-12-22 09:30 /6 security level 10 changed to 11 for 2 users\n"
            "2026-12-22 09:30 /6 security level 20 changed to 21 for 1 user\n"
            "2026-12-22 09:30 /6 summary: 2 level changes, 3 users changed\n");
  EXPECT_TRUE(screen().fullWindow());
  EXPECT_EQ(attrAt(screen(), 40, 10), attrOf(15, 0));
  EXPECT_EQ(rowTrimmed(screen(), 8), "");
}

// The run-time error number, 2, is also the exit code, and the failed open must not leave a new,
// empty users.dat behind.
TEST_F(ChangeSecurityTest, AHostFileFailureEndsTheRunWithItsError) {
  std::remove(board.dir.file("bbs/mwork/users.dat").c_str());
  fake.keyboard.type("y10\r11\ry");
  EXPECT_EQ(runProgram(fake.platform, "/6"), kFileNotFound);
  EXPECT_EQ(fake.sink.errorLines, std::vector<std::string>{"Runtime error 2 at open bbs/mwork/users.dat."});
  EXPECT_FALSE(board.dir.exists("bbs/mwork/users.dat"));
}

}  // namespace
}  // namespace vossik
