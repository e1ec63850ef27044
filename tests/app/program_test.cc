/*
 * Checks how runProgram treats its parameter: which screen or command it leads to, what has to
 * exist first, and with which exit code the run ends. The fixture gives a test a directory with a
 * valid members.cfg and a fake platform on it; tests that loop over several parameters build a new
 * pair for each, so no run sees another's files or screen. Results are read from the final screen,
 * from the copies taken before each clear, from the error lines and from vossik.log. Together the
 * tests fix the order of the start: user switch, members.cfg, lock, then the parameter.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::attrAt;
using testing::FakePlatform;
using testing::rowTrimmed;
using testing::TempDir;

// The first line names the board's directory, which is why host files are written under bbs/ in
// the tests. The labels of the later lines are padded to five characters, so that the value starts
// at the sixth.
const char kSiteConfig[] =
    "bbs\r\nline two\r\nline three\r\n10\r\n3\r\nLow: 10\r\nHigh:50\r\nSec: 20\r\nDays:30\r\nDrop:10\r\n";

// googletest builds a new fixture for each test, so directory, keyboard and screen start fresh.
// Tests that need a directory without members.cfg, or several runs apart from each other, make
// their own TempDir instead.
class ProgramTest : public ::testing::Test {
 protected:
  // members.cfg is written after the fake is built but before the first run, which is when it is
  // read.
  ProgramTest() : fake(dir.path()) { dir.write("members.cfg", kSiteConfig); }

  // Returns the exit code: 0 for a normal end, also after a usage screen, or the number of the
  // run-time error.
  int run(const std::string& parameter) { return runProgram(fake.platform, parameter); }
  std::vector<std::string> rows(const Screen& screen) {
    std::vector<std::string> text;
    for (int row = 1; row <= 25; ++row) text.push_back(rowTrimmed(screen, row));
    return text;
  }

  // Must stay declared before fake, which is constructed from its path and destroyed before the
  // directory is.
  TempDir dir;
  FakePlatform fake;
};

TEST_F(ProgramTest, WithoutSiteConfigEveryParameterEndsWithFileNotFound) {
  // Even the invalid "/x" gives error 2, so members.cfg is opened before the parameter is judged.
  for (const char* parameter : {"", "/?", "/1", "/7", "/x"}) {
    TempDir empty;
    FakePlatform bare(empty.path());
    EXPECT_EQ(runProgram(bare.platform, parameter), 2) << parameter;
    ASSERT_EQ(bare.sink.errorLines.size(), 1u);
    EXPECT_EQ(bare.sink.errorLines[0], "Runtime error 2 at open members.cfg.");
    EXPECT_TRUE(bare.sink.finished);
  }
}

// The whole screen, row by row, with trailing blanks cut.
std::vector<std::string> screenRows(const Screen& screen) {
  std::vector<std::string> text;
  for (int row = 1; row <= 25; ++row) text.push_back(rowTrimmed(screen, row));
  return text;
}

// Builds a full expected screen of 25 rows with the lines starting at the given row, counted from
// 1. With row 7 and five lines there are 6 blank rows, the lines in rows 7 to 11, and 14 blank
// rows after them. More lines than fit would be cut off by the resize.
std::vector<std::string> blankRowsThen(int row, std::vector<std::string> lines) {
  std::vector<std::string> rows(row - 1);
  rows.insert(rows.end(), lines.begin(), lines.end());
  rows.resize(25);
  return rows;
}

TEST_F(ProgramTest, FixedScreensRowByRowInStartColoursWithTwoBells) {
  struct Case {
    const char* parameter;
    // Whether members.dat exists before the run. The last case leaves it out to get the message
    // about the missing roster.
    bool roster;
    std::vector<std::string> rows;
  } cases[] = {
      {"/9", true,
       blankRowsThen(
           3, {"", "Invalid Paramater", "Valid Paramaters are:", "", "None--------Run Membership Daily Event",
               "/?----------Vossik Help", "/1----------Create New Database",
               "/2----------Add New Members ONLY", "/3----------Edit Database", "/4----------Pack Database",
               "/5----------Check Ratios Info", "/6----------Change Users Security, (All)",
               "/7----------Reset All Users File and Message info to 0", "", "", "Please Try Again!"})},
      {"/5", true,
       blankRowsThen(7, {"", "Ratios.Cfg File Not Found", "", "The Format For Ratios.Cfg is as follows:",
                         "0-------------------Lowest security to include in Ratios Check",
                         "999-----------------Highest Security to include in Ratios Check",
                         "B-------------------Check for (F)iles, (M)essages, or (B)oth.",
                         "30------------------Each 30 calls user must enter 1 message.",
                         "20------------------Ratio for File download/upload (20-1).",
                         "2-------------------Decrement, or Increment security by this amount.",
                         "KBYTES--------------Use (KBYTES) OR (FILES). For ratio check.",
                         "VERIFY--------------Activates the Verification for new use option.", "",
                         "Please Verify File existance and format, and Try again!"})},
      {"", false,
       blankRowsThen(7, {"", "Invalid Option, \"Members.Dat\" File Not found", "",
                         "You Must First Use the \" /1 \" Paramater", "This will Create Your Database"})},
  };
  for (const Case& c : cases) {
    TempDir d;
    d.write("members.cfg", kSiteConfig);
    // The file must not be empty: with no parameter an empty roster ends the run without any
    // message, as a later test shows.
    if (c.roster) d.write("members.dat", std::string(139, '\0'));
    FakePlatform f(d.path());
    EXPECT_EQ(runProgram(f.platform, c.parameter), 0) << c.parameter;
    EXPECT_EQ(screenRows(f.screen()), c.rows) << c.parameter;
    EXPECT_EQ(f.screen().bells(), 2) << c.parameter;
    // Attribute 7, light grey on black, in all cells: these screens appear before any command has
    // set its colours.
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) ASSERT_EQ(attrAt(f.screen(), column, row), 7);
    // A run that ends at a fixed screen leaves no log behind.
    EXPECT_FALSE(d.exists("vossik.log")) << c.parameter;
  }
}

TEST_F(ProgramTest, BannerWithItsBlueBoxLeavesYellowOnBlue) {
  // "/1" reads the host's user file, so there has to be one for the command to get as far as its
  // closing clear.
  dir.write("bbs/mwork/users.dat", std::string(256, '\0'));
  EXPECT_EQ(run("/1"), 0);
  // back() on an empty vector is undefined, so the test has to stop here if nothing was cleared.
  ASSERT_FALSE(fake.sink.beforeClears.empty());
  const Screen& s = fake.sink.beforeClears.back();  // before the command's closing clear
  // 21 blanks and 40 characters of text fill columns 1 to 61, which puts the two stars in columns
  // 22 and 61. They have colour 13 and the text between them 12, as the next four checks show.
  EXPECT_EQ(testing::rowText(s, 7, 1, 61), std::string(21, ' ') + "* A Membership Tracker for TriBBS 3.00 *");
  EXPECT_EQ(attrAt(s, 22, 7), 13);
  EXPECT_EQ(attrAt(s, 23, 7), 12);
  EXPECT_EQ(attrAt(s, 60, 7), 12);
  EXPECT_EQ(attrAt(s, 61, 7), 13);
  // Codes of the double-line frame in code page 437. The frame spans columns 10 to 75 and rows 8
  // to 15, which leaves 64 columns, 11 to 74, for the horizontal line.
  EXPECT_EQ(s.cell(10, 8).ch, 0xC9);
  EXPECT_EQ(s.cell(75, 8).ch, 0xBB);
  EXPECT_EQ(testing::rowText(s, 8, 11, 74), std::string(64, '\xCD'));
  for (int row = 9; row <= 14; ++row) {
    EXPECT_EQ(s.cell(10, row).ch, 0xBA) << row;
    EXPECT_EQ(s.cell(75, row).ch, 0xBA) << row;
    EXPECT_EQ(attrAt(s, 11, row), 0x1F) << row;  // the blue inside
  }
  EXPECT_EQ(s.cell(10, 15).ch, 0xC8);
  EXPECT_EQ(s.cell(75, 15).ch, 0xBC);
  // The cells just left and right of the frame are still on black, so the blue ends at the box.
  EXPECT_EQ(attrAt(s, 9, 8), 0x0F);
  EXPECT_EQ(attrAt(s, 76, 8), 0x0F);
  EXPECT_EQ(attrAt(s, 1, 3), 15);
  EXPECT_EQ(attrAt(s, 30, 4), 11);
  EXPECT_EQ(attrAt(s, 30, 5), 9);
  EXPECT_EQ(attrAt(s, 30, 6), 10);
  EXPECT_NE(testing::rowText(s, 6).find("Vossik"), std::string::npos);
  // The command's messages, in yellow on blue.
  EXPECT_EQ(testing::rowText(s, 11, 30, 57), "New Member Roster Complete!!");
  // Background 1 is blue, foreground E yellow.
  EXPECT_EQ(attrAt(s, 30, 11), 0x1E);
}

TEST_F(ProgramTest, InvalidParametersShowTheUsageScreenInStartColours) {
  // The parameter has to match exactly: "/h" is help, but "/h " with a blank, "h" without the
  // slash and "/01" are all invalid. There is no members.dat here, so the usage screen comes
  // before any complaint about a missing roster.
  for (const char* parameter : {"/x", "/8", "/01", "/h ", "/0", "/ ", "h"}) {
    TempDir d;
    d.write("members.cfg", kSiteConfig);
    FakePlatform f(d.path());
    EXPECT_EQ(runProgram(f.platform, parameter), 0) << parameter;
    const Screen& s = f.screen();
    EXPECT_EQ(rowTrimmed(s, 3), "") << parameter;
    EXPECT_EQ(s.bells(), 2);
    EXPECT_EQ(rowTrimmed(s, 4), "Invalid Paramater");
    // rowText keeps the blanks that rowTrimmed cuts, so the 21 characters of the text are followed
    // by two blanks up to column 23.
    EXPECT_EQ(testing::rowText(s, 5, 1, 23), "Valid Paramaters are:  ");
    EXPECT_EQ(rowTrimmed(s, 7), "None--------Run Membership Daily Event");
    EXPECT_EQ(rowTrimmed(s, 15), "/7----------Reset All Users File and Message info to 0");
    EXPECT_EQ(rowTrimmed(s, 18), "Please Try Again!");
    EXPECT_EQ(attrAt(s, 1, 4), 7);
  }
}

TEST_F(ProgramTest, MissingRosterMessageForCommandsThatNeedIt) {
  // "/1" is not in the list because it creates the roster, and "/5" shows its own help without
  // one.
  for (const char* parameter : {"", "/2", "/3", "/4"}) {
    TempDir d;
    d.write("members.cfg", kSiteConfig);
    FakePlatform f(d.path());
    EXPECT_EQ(runProgram(f.platform, parameter), 0) << parameter;
    const Screen& s = f.screen();
    EXPECT_EQ(s.bells(), 2);
    EXPECT_EQ(rowTrimmed(s, 7), "");
    EXPECT_EQ(rowTrimmed(s, 8), "Invalid Option, \"Members.Dat\" File Not found");
    EXPECT_EQ(rowTrimmed(s, 9), "");
    EXPECT_EQ(rowTrimmed(s, 10), "You Must First Use the \" /1 \" Paramater");
    EXPECT_EQ(rowTrimmed(s, 11), "This will Create Your Database");
    // The refused command must not leave a new roster, or the next run would take a different
    // path.
    EXPECT_FALSE(d.exists("members.dat"));
  }
}

TEST_F(ProgramTest, RatioCheckWithoutSettingsShowsFormatHelpEvenWithoutRoster) {
  // The fixture's directory holds members.cfg and nothing else, so the missing ratios.cfg is
  // reported before the missing roster would be.
  EXPECT_EQ(run("/5"), 0);
  const Screen& s = fake.screen();
  EXPECT_EQ(s.bells(), 2);
  EXPECT_EQ(rowTrimmed(s, 8), "Ratios.Cfg File Not Found");
  EXPECT_EQ(rowTrimmed(s, 10), "The Format For Ratios.Cfg is as follows:");
  EXPECT_EQ(rowTrimmed(s, 18), "VERIFY--------------Activates the Verification for new use option.");
  EXPECT_EQ(rowTrimmed(s, 20), "Please Verify File existance and format, and Try again!");
}

TEST_F(ProgramTest, EmptyRosterWithNoParameterEndsSilently) {
  // Present but of length zero, which is not the same as missing: no message, no bell text and no
  // clear, just exit code 0.
  dir.write("members.dat", "");
  EXPECT_EQ(run(""), 0);
  EXPECT_TRUE(fake.sink.beforeClears.empty());
  for (const std::string& row : rows(fake.screen())) EXPECT_EQ(row, "");
}

TEST_F(ProgramTest, HelpWithoutReadmeSaysSo) {
  for (const char* parameter : {"/?", "/H", "/h"}) {
    TempDir d;
    d.write("members.cfg", kSiteConfig);
    FakePlatform f(d.path());
    EXPECT_EQ(runProgram(f.platform, parameter), 0);
    EXPECT_EQ(rowTrimmed(f.screen(), 10), "Helpfile \"Readme.1st\" Not found!");
  }
}

TEST_F(ProgramTest, ReadmePagerShowsTwentyFileLinesAPage) {
  std::string readme;
  // One line more than a page holds, so the second page has a single line and its prompt must
  // still wait for a key.
  for (int i = 1; i <= 21; ++i) readme += "line " + std::to_string(i) + "\r\n";
  // Written in capitals here and in small letters in the tests below; the pager finds both.
  dir.write("README.1ST", readme);
  // Two keys for two prompts, neither of them a q. The last check wants none left over, so each
  // prompt takes exactly one.
  fake.keyboard.type("x ");
  EXPECT_EQ(run("/?"), 0);
  // Clears: the pager's first, then one after each of the two prompts, then the last.
  ASSERT_EQ(fake.sink.beforeClears.size(), 4u);
  // Copy 0 was taken before the pager's first clear, so page n is at index n.
  const Screen& first = fake.sink.beforeClears[1];
  EXPECT_EQ(rowTrimmed(first, 1), "line 1");
  EXPECT_EQ(rowTrimmed(first, 20), "line 20");
  EXPECT_EQ(rowTrimmed(first, 24), "                      <Q>uit or Any other key to Continue");
  // rowTrimmed keeps leading blanks: the prompt begins after 22 of them, in column 23. It is
  // bright white on blue, the text of the page yellow on blue.
  EXPECT_EQ(attrAt(first, 23, 24), 0x1F);
  EXPECT_EQ(attrAt(first, 1, 1), 0x1E);
  EXPECT_FALSE(first.cursorVisible());
  const Screen& second = fake.sink.beforeClears[2];
  EXPECT_EQ(rowTrimmed(second, 1), "line 21");
  EXPECT_EQ(rowTrimmed(second, 2), "");
  // The pager hides the cursor while it shows pages and has to turn it on again before it ends.
  EXPECT_TRUE(fake.screen().cursorVisible());
  EXPECT_EQ(fake.keyboard.remaining(), 0u);
}

TEST_F(ProgramTest, ReadmePagerTurnsOnePageForEachExtendedKeyAndEndsOnQ) {
  std::string readme;
  // 100 lines make five pages. The three extended keys lead from page 1 to page 4, where q ends
  // the pager, so page 5 is never shown.
  for (int i = 1; i <= 100; ++i) readme += "line " + std::to_string(i) + "\r\n";
  dir.write("readme.1st", readme);
  // Page down's scan code is a capital Q, the down arrow's a P, Alt+Q's 16:
  // each is one key, and none of them quits.
  for (uint8_t scanCode : {kKeyPageDown, kKeyDown, uint8_t{16}}) fake.keyboard.typeExtended(scanCode);
  fake.keyboard.type("qmore");  // q ends, "more" is left
  EXPECT_EQ(run("/h"), 0);
  // The blue clear, then one clear after each page, then the last.
  ASSERT_EQ(fake.sink.beforeClears.size(), 6u);
  for (int page = 0; page < 4; ++page)
    EXPECT_EQ(rowTrimmed(fake.sink.beforeClears[page + 1], 1), "line " + std::to_string(20 * page + 1));
  // The four characters of "more" are still waiting, so nothing was read after the q.
  EXPECT_EQ(fake.keyboard.remaining(), 4u);
}

TEST_F(ProgramTest, ReadmeControlBytesAreStoredAsGlyphs) {
  // The line holds 13 bytes before its CR LF, among them a line feed on its own, which must not
  // end the line.
  dir.write("readme.1st", "\x1b[2J\x1b]0;x\a\b\n\x9b\r\n");
  fake.keyboard.type("q");
  EXPECT_EQ(run("/?"), 0);
  const Screen& page = fake.sink.beforeClears[1];
  EXPECT_EQ(testing::rowText(page, 1, 1, 13), "\x1b[2J\x1b]0;x\a\b\n\x9b");
  // The bell byte in the text is stored as a character and does not ring.
  EXPECT_EQ(page.bells(), 0);
}

TEST_F(ProgramTest, ResetAndChangeRunBeforeAnyFileCheck) {
  // No roster, no host file: "/7" asks and "/6" asks; an answer of N ends.
  fake.keyboard.type("N");
  EXPECT_EQ(run("/7"), 0);
  EXPECT_FALSE(dir.exists("members.dat"));
  const Screen& s = fake.screen();
  // Leaving by way of the question must also restore the full-screen window and the normal colour.
  EXPECT_EQ(s.currentWindow(), TextWindow{});
  EXPECT_EQ(s.textAttr(), 0x0F);
}

TEST_F(ProgramTest, EndOfKeyboardInputEndsWith255) {
  dir.write("readme.1st", "text\r\n");
  // Nothing was typed, so the pager finds the keyboard input at its end when it waits at the first
  // prompt.
  EXPECT_EQ(run("/?"), 255);
}

TEST_F(ProgramTest, InitializingShowsOnlyForCommandsThatLoadTemplates) {
  struct Case {
    const char* parameter;
    bool initializing;
  } cases[] = {{"", true}, {"/1", false}, {"/2", true}, {"/3", false}, {"/4", true}};
  for (const Case& c : cases) {
    TempDir d;
    d.write("members.cfg", kSiteConfig);
    d.write("members.dat", std::string(139, '\0'));
    // Roster and host file both exist so that no command stops early at a missing file.
    d.write("bbs/mwork/users.dat", std::string(256, '\0'));
    FakePlatform f(d.path());
    // Lets a command that waits for a key come to an end. The exit code is not checked, since this
    // test is about the screens.
    f.keyboard.type("Q");
    runProgram(f.platform, c.parameter);
    bool shown = false;
    // The word is gone by the end of the run, so it is looked for in the copies taken before the
    // clears, not on the final screen.
    for (const Screen& s : f.sink.beforeClears)
      if (testing::rowText(s, 10, 32, 43) == "Initializing") {
        shown = true;
        // 0x8B is the blink bit 0x80 plus light cyan on black.
        EXPECT_EQ(attrAt(s, 32, 10), 0x8B) << c.parameter;
      }
    EXPECT_EQ(shown, c.initializing) << c.parameter;
  }
}

TEST_F(ProgramTest, SecondRunWaitsForTheLockThenEndsWithAccessDenied) {
  // A second, real file layer on the same directory plays the other run. It has to hold the lock
  // during the call below.
  std::unique_ptr<Files> other = makePosixFiles(dir.path());
  std::unique_ptr<File> held;
  ASSERT_EQ(other->open("members.cfg", OpenMode::Read, held), 0);
  bool acquired = false;
  // The return value is the error code of the call, and whether the lock was obtained comes back
  // in acquired, so both need a check.
  ASSERT_EQ(held->tryLock(acquired), 0);
  ASSERT_TRUE(acquired);

  // "/x" would show just the usage screen, yet it waits as well: the lock is taken before the
  // parameter is looked at.
  EXPECT_EQ(run("/x"), kAccessDenied);
  EXPECT_EQ(fake.sink.errorLines, std::vector<std::string>{"Runtime error 5 at lock members.cfg."});
  EXPECT_EQ(rowTrimmed(fake.screen(), 1), "Waiting for another run of Vossik to finish");
  int waited = 0;
  for (int pause : fake.clock.pauses) waited += pause;
  // The fake clock lists the pauses, so the test can add them up. The sum is fixed, not the number
  // or length of single pauses.
  EXPECT_EQ(waited, 60000);
  // The run that gave up says so in the log.
  EXPECT_EQ(dir.read("vossik.log"), "2026-12-22 09:30 /x run-time error 5 at lock members.cfg\n");

  // Closing the file gives the lock back, and the same parameter then ends with 0.
  held->close();
  FakePlatform again(dir.path());
  EXPECT_EQ(runProgram(again.platform, "/x"), 0);
}

TEST_F(ProgramTest, RunTimeErrorIsLoggedOnceTheDirectoryIsVossiks) {
  // The check for the file succeeds and the failure comes from opening it, so the pager ends with
  // an error instead of the message that the help file was not found.
  dir.makeDirectory("readme.1st");  // present, but no file to read
  EXPECT_EQ(run("/?"), kAccessDenied);
  EXPECT_EQ(dir.read("vossik.log"), "2026-12-22 09:30 /? run-time error 5 at open readme.1st\n");
}

// A run root started in another user's directory says so first in the log;
// one whose switch failed ends with its error before it opens any file.
TEST_F(ProgramTest, TheSwitchFromRootIsLoggedAndAFailedOneEndsTheRunFirst) {
  fake.platform.user.switchedTo = "user bob (uid 1001, gid 1001)";
  fake.keyboard.type("n");
  EXPECT_EQ(run("/7"), 0);
  const std::string log = dir.read("vossik.log");
  // Takes the first line with its line end. With no line end in the log, npos + 1 wraps to 0, the
  // piece is empty and the comparison fails.
  EXPECT_EQ(log.substr(0, log.find('\n') + 1),
            "2026-12-22 09:30 /7 started by root, works as the owner of this directory, user bob (uid 1001, "
            "gid 1001)\n");

  TempDir other;
  // With a valid members.cfg in place, the error can come only from the failed switch, not from a
  // missing file.
  other.write("members.cfg", kSiteConfig);
  FakePlatform refused(other.path());
  // Code and place together form the error line: "Runtime error 5 at", then the place and a full
  // stop.
  refused.platform.user.error = kAccessDenied;
  refused.platform.user.errorPlace =
      "switch to user bob (uid 1001, gid 1001), the owner of the current directory";
  EXPECT_EQ(runProgram(refused.platform, ""), kAccessDenied);
  ASSERT_EQ(refused.sink.errorLines.size(), 1u);
  EXPECT_EQ(
      refused.sink.errorLines[0],
      "Runtime error 5 at switch to user bob (uid 1001, gid 1001), the owner of the current directory.");
  EXPECT_FALSE(other.exists("vossik.log"));
  EXPECT_EQ(refused.files.callCount(testing::FileCall::Open, ""), 0);
}

}  // namespace
}  // namespace vossik
