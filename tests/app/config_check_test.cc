/*
 * Checks the findings that checkBoard reports about a board's files, and how showBoardView prints
 * them and turns them into an exit status. Each test builds a scratch board on disk with
 * makeGoodBoard, which by itself yields no finding, then damages it and reads it back through the
 * real POSIX file layer. Because the starting point is clean, whatever is found comes from the
 * damage. The expected line numbers and texts depend on the two good configuration texts below, so
 * a change to either text can move many rows of the table.
 */
#include "app/config_check.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/board_view.h"
#include "app/command_line.h"
#include "platform/files.h"
#include "support/fake_platform.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::TempBoard;
using testing::UserSpec;

const char kGoodSiteConfig[] =
    "bbs\r\nScratch board\r\nfor tests\r\n7\r\n2\r\nLow: 10\r\nHigh:50\r\n"
    "Sec: 20\r\nDays:30\r\nDrop:10\r\nSec: 30\r\nDays:90\r\nDrop:0\r\n";
// Exactly ten lines, the most that are read: one more line is a finding of its own. The range 40
// to 100 lies above the group levels 20 and 30 of members.cfg.
const char kGoodRatios[] =
    "Low: 40\r\nHigh:100\r\nMode:B\r\nRCPM:10\r\nLCPM:30\r\nRFR: 5\r\nLFR: 20\r\nAdj: "
    "2\r\nKind:FILES\r\nALL\r\n";

// A board with nothing to find: a ratio range above the membership levels,
// an exclude.txt whose name is a user's, members of levels with groups.
void makeGoodBoard(const TempBoard& board) {
  board.writeSiteConfig(kGoodSiteConfig);
  // Cy Fox has level 50, for which there is no group. That gives no finding, since he is not on
  // the roster.
  board.writeUsers(std::vector<UserSpec>{{.name = "Sysop", .level = 100},
                                         {.name = "Ann Lee", .level = 20},
                                         {.name = "Bo Dee", .level = 30},
                                         {.name = "Cy Fox", .level = 50}});
  board.dir.write("ratios.cfg", kGoodRatios);
  // The user is stored as "Sysop", so this also shows that names are matched without regard to
  // letter case.
  board.dir.write("exclude.txt", "SYSOP\r\n");
  // The numbers 1 and 2 are the places of Ann Lee and Bo Dee in the user list above, counted from
  // 0. Bo's level 30 is that of the second group; a level without a group would be a finding.
  board.writeRoster({TempBoard::member(1, "Ann Lee", 30), TempBoard::member(2, "Bo Dee", 90, 30, 0)});
}

// Returns the text with the first occurrence of a piece exchanged. A piece that is not there fails
// the test, since the board would otherwise stay undamaged and the case would test nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in functions
  // returning void.
  EXPECT_NE(at, std::string::npos) << from;
  // After a failed search the text is returned as it came: replace at npos would throw
  // std::out_of_range.
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string described(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings) text += "  " + findingLine(finding) + "\n";
  return text;
}

TEST(ConfigCheck, AGoodBoardHasNothingToFind) {
  TempBoard board;
  makeGoodBoard(board);
  std::unique_ptr<Files> files = makePosixFiles(board.root());
  const std::vector<Finding> findings = checkBoard(*files);
  EXPECT_TRUE(findings.empty()) << described(findings);
}

// Each row damages a fresh good board in one way and names the finding that must result. Rows are
// independent, so a new fault needs only a new row.
TEST(ConfigCheck, FindsEachFaultWithItsFileAndLine) {
  struct Case {
    const char* label;
    // Runs after makeGoodBoard, so it may overwrite, add or delete any of the files made there.
    std::function<void(const TempBoard&)> spoil;
    Severity severity;
    const char* file;
    // Counted from 1; 0 stands for a finding about a file or directory as a whole, such as one
    // that is missing.
    int line;
    // A part of the finding's text is enough, so rows may leave out the advice at its end.
    const char* text;
    // False where the damage has further effects: a lost carriage return, for example, makes two
    // lines run together and so upsets what follows.
    bool alone;  // the only finding
  };
  // The inner lambda must copy both strings: it is called later, in the loop, when the parameters
  // of the outer one are gone. It writes the whole file anew from the good text, not from what is
  // on disk.
  auto siteConfig = [](const std::string& from, const std::string& to) {
    return [=](const TempBoard& b) { b.writeSiteConfig(replaced(kGoodSiteConfig, from, to)); };
  };
  auto ratios = [](const std::string& from, const std::string& to) {
    return [=](const TempBoard& b) { b.dir.write("ratios.cfg", replaced(kGoodRatios, from, to)); };
  };
  // remove_all takes a directory with its contents as well as a single file, which the bbs/display
  // row needs.
  auto remove = [](const char* name) {
    return [=](const TempBoard& b) { std::filesystem::remove_all(b.dir.file(name)); };
  };
  const std::vector<Case> cases = {
      {"members.cfg missing", remove("members.cfg"), Severity::Error, "members.cfg", 0,
       "is not in this directory: every run ends with run-time error 2", true},
      {"a line feed alone", siteConfig("bbs\r\n", "bbs\n"), Severity::Warning, "members.cfg", 1,
       "ends with a line feed alone; Vossik reads DOS line ends (CR LF), so the lines run together: convert "
       "the file with unix2dos",
       false},
      {"a Ctrl-Z before the end",
       [](const TempBoard& b) {
         // The literal is split because a hex escape runs on through every hex digit: the A of
         // "Ann" would become part of it. The 9 characters in the message are the 7 of "Ann Lee"
         // plus CR and LF.
         b.dir.write("exclude.txt",
                     "SYSOP\r\n\x1a"
                     "Ann Lee\r\n");
       },
       Severity::Warning, "exclude.txt", 2,
       "a Ctrl-Z ends the file here: the 9 characters after it are never read; delete it", true},
      {"ratios.cfg past line 10", ratios("ALL\r\n", "ALL\r\nmore\r\n"), Severity::Warning, "ratios.cfg", 11,
       "ratios.cfg has ten lines: this line and those after it are never read", true},
      {"line 5 no number", siteConfig("\r\n2\r\n", "\r\n2x\r\n"), Severity::Error, "members.cfg", 5,
       "\"2x\" is no whole number from -32768 to 32767: runs end with run-time error 106", true},
      {"line 4 out of range", siteConfig("\r\n7\r\n", "\r\n40000\r\n"), Severity::Error, "members.cfg", 4,
       "\"40000\" is no whole number", true},
      {"second warning not below the first", siteConfig("\r\n2\r\n", "\r\n9\r\n"), Severity::Warning,
       "members.cfg", 5, "the second warning (9 days) comes before the first (line 4, 7 days)", true},
      {"a negative warning", siteConfig("\r\n7\r\n", "\r\n-1\r\n"), Severity::Warning, "members.cfg", 4,
       "a warning at -1 days left reaches only members set below 0 by hand", true},
      {"a label that runs into its number", siteConfig("Low: 10", "Low:10"), Severity::Warning, "members.cfg",
       6, "the label is the first five characters, \"Low:1\", so the number read is 0", true},
      {"/1 enrols nobody", siteConfig("Low: 10", "Low: 60"), Severity::Warning, "members.cfg", 6,
       "the lowest level /1 enrols (60) is above the highest (line 7, 50): /1 enrols nobody", true},
      {"two groups of one level", siteConfig("Sec: 30", "Sec: 20"), Severity::Warning, "members.cfg", 11,
       "a second group for level 20 (the first is on line 8): only the first is used", false},
      {"a group of 0 days", siteConfig("Days:30", "Days:0"), Severity::Warning, "members.cfg", 9,
       "a new member of level 20 starts with 0 days, so the next daily event ends his membership", true},
      {"a group cut short", siteConfig("Drop:0\r\n", "Drop:0\r\nSec: 50\r\n"), Severity::Warning,
       "members.cfg", 14, "the last membership group ends here after 1 of its three lines", false},
      {"blank lines after the last group", siteConfig("Drop:0\r\n", "Drop:0\r\n\r\n\r\n"), Severity::Warning,
       "members.cfg", 14, "blank lines after the last group read as one more group of level 0", true},
      {"the board's directory missing", siteConfig("bbs\r\n", "nowhere\r\n"), Severity::Error, "members.cfg",
       1, "the board's directory nowhere is not there: runs end with run-time error 3", true},
      {"line 1 ends with a backslash", siteConfig("bbs\r\n", "bbs\\\r\n"), Severity::Warning, "members.cfg",
       1, "ends with a backslash: Vossik appends \\mwork\\users.dat and \\display\\ to it; remove it", true},
      {"users.dat missing", remove("bbs/mwork/users.dat"), Severity::Error, "users.dat", 0,
       "is not there: runs end with run-time error 2", true},
      {"users.dat not whole records",
       [](const TempBoard& b) { b.dir.write("bbs/mwork/users.dat", std::string(4 * 256 + 100, 'x')); },
       Severity::Error, "users.dat", 0, "holds 1124 bytes, not a whole number of 256-byte records", false},
      {"the display directory missing", remove("bbs/display"), Severity::Error, "display", 0,
       "is not there: the first notice ends the run with run-time error 3", true},
      {"notice files that differ in letter case",
       [](const TempBoard& b) {
         // The two names are separate files only where the file system tells upper from lower
         // case; elsewhere the second write would replace the first and leave nothing to find.
         b.dir.write("bbs/display/42.ans", "x\r\n");
         b.dir.write("bbs/display/42.ANS", "x\r\n");
       },
       Severity::Warning, "display", 0,
       "42.ANS and 42.ans differ only in letter case: DOS sees one of them, Vossik adds notices to 42.ANS",
       true},
      {"a ratio label cut short", ratios("High:100", "Hi:1"), Severity::Warning, "ratios.cfg", 2,
       "is shorter than its five-character label, so its number is sought on the next line", false},
      {"no mode", ratios("Mode:B", "Mode:X"), Severity::Warning, "ratios.cfg", 3,
       "\"X\" is no mode, so /5 tests nothing", true},
      {"a blank before the kind", ratios("Kind:FILES", "Kind: FILES"), Severity::Warning, "ratios.cfg", 9,
       "\" FILES\" right after the label is neither FILES nor KBYTES", true},
      {"VERIFY with a blank", ratios("ALL\r\n", "VERIFY \r\n"), Severity::Warning, "ratios.cfg", 10,
       "only the word VERIFY alone turns the activity test on", true},
      {"an empty range", ratios("Low: 40", "Low: 100"), Severity::Warning, "ratios.cfg", 1,
       "the range 100 to 100 holds no level (line 1 must be below line 2): /5 checks nobody", true},
      {"a divisor of 0", ratios("RFR: 5", "RFR: 0"), Severity::Error, "ratios.cfg", 6,
       "/5 ends with \"Runtime error 200 at divide by ratios.cfg line 6.\"", true},
      {"a range holding membership levels", ratios("Low: 40", "Low: 10"), Severity::Warning, "ratios.cfg", 1,
       "the range 10 to 100 holds the membership levels 20 and 30 of members.cfg: /5 removes from the roster "
       "a member whose level it changes",
       true},
      {"VERIFY without a snapshot", ratios("ALL", "VERIFY"), Severity::Note, "Ratios.dat", 0,
       "is not here: the next /5 takes it and checks nobody", true},
      {"an empty snapshot",
       [](const TempBoard& b) {
         // VERIFY is what makes /5 use the snapshot; with the good file's ALL, a board without
         // Ratios.dat gives no finding.
         b.dir.write("ratios.cfg", replaced(kGoodRatios, "ALL", "VERIFY"));
         b.dir.write("Ratios.dat", "");
       },
       Severity::Error, "Ratios.dat", 0, "/5 ends with \"Runtime error 100 at read record 0 of Ratios.dat.\"",
       true},
      {"an excluded name no user has",
       [](const TempBoard& b) { b.dir.write("exclude.txt", "SYSOP\r\nGuest\r\n"); }, Severity::Note,
       "exclude.txt", 2, "\"Guest\" is the name of no user of users.dat", true},
      {"a template of 30 lines",
       [](const TempBoard& b) {
         std::string text;
         for (int line = 1; line <= 30; ++line) text += "line " + std::to_string(line) + "\r\n";
         b.dir.write("users.bbs", text);
       },
       Severity::Warning, "users.bbs", 26,
       "a template holds 25 lines: this line and those after it are never written", true},
      {"a plain line of 100 characters",
       [](const TempBoard& b) { b.dir.write("ratiodn.bbs", std::string(100, 'x') + "\r\n"); },
       Severity::Warning, "ratiodn.bbs", 1, "a plain notice keeps 79 characters of a line", true},
      {"a member level without a group",
       [](const TempBoard& b) {
         // Only Bo's level changes, from 30 to 25, which lies between the two groups and belongs
         // to neither.
         b.writeRoster({TempBoard::member(1, "Ann Lee", 30), TempBoard::member(2, "Bo Dee", 90, 25, 0)});
       },
       Severity::Warning, "members.dat", 0,
       "1 member has level 25, which has no membership group in members.cfg", true},
      {"a leftover m.dat", [](const TempBoard& b) { b.dir.write("m.dat", ""); }, Severity::Warning, "m.dat",
       0, "is left over from a run stopped while members.dat and members.bak were swapped", true},
  };
  for (const Case& c : cases) {
    // A new board for each row, so that damage does not add up from one row to the next.
    TempBoard board;
    makeGoodBoard(board);
    c.spoil(board);
    std::unique_ptr<Files> files = makePosixFiles(board.root());
    const std::vector<Finding> findings = checkBoard(*files);
    // The expected finding may stand anywhere in the list, but severity, file, line and text must
    // all match in the same finding.
    bool found = false;
    for (const Finding& finding : findings)
      found = found || (finding.severity == c.severity && finding.file == c.file && finding.line == c.line &&
                        finding.text.find(c.text) != std::string::npos);
    EXPECT_TRUE(found) << c.label << ":\n" << described(findings);
    // With SHOW set in the environment, even to nothing, the findings of every row go to standard
    // error, which helps when writing the text of a new one.
    if (std::getenv("SHOW")) std::cerr << c.label << ":\n" << described(findings);
    // Together with the search above, a count of 1 means that the expected finding is the only
    // one.
    if (c.alone) {
      EXPECT_EQ(findings.size(), 1u) << c.label << ":\n" << described(findings);
    }
  }
}

// Gives the whole board to one uid and a single file to another; just that file may be reported.
TEST(ConfigCheck, VossiksFilesBelongToWhoeverRunsIt) {
  // Changing a file's owner takes root's rights, so for other users the test is skipped and not
  // failed.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  TempBoard board;
  makeGoodBoard(board);
  // Run as root, the check expects the owner of Vossik's directory.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(board.root()))
    ASSERT_EQ(chown(entry.path().c_str(), 4242, 4242), 0);
  // The iterator visits what is inside the directory but not the directory itself, whose owner is
  // the one the check goes by.
  ASSERT_EQ(chown(board.root().c_str(), 4242, 4242), 0);
  // Must come after the loop, which would otherwise hand this file to uid 4242 again.
  ASSERT_EQ(chown(board.dir.file("members.dat").c_str(), 0, 0), 0);
  std::unique_ptr<Files> files = makePosixFiles(board.root());
  const std::vector<Finding> findings = checkBoard(*files);
  // ASSERT, since the next statement reads findings[0], which does not exist in an empty list.
  ASSERT_EQ(findings.size(), 1u) << described(findings);
  EXPECT_EQ(
      findingLine(findings[0]),
      "members.dat: warning: belongs to root, not uid 4242, who owns Vossik's directory: a run as uid 4242 "
      "may not be able to change it; chown it to uid 4242");
}

// The exit status follows the worst finding: 0 for none or only notes, 1 for a warning, 2 for an
// error. The damage is added step by step to one board, so the order of the steps matters and the
// counts build on each other.
TEST(ConfigCheck, PrintsOneLinePerFindingThenTheCountAndExitsByTheWorst) {
  TempBoard board;
  makeGoodBoard(board);
  std::unique_ptr<Files> files = makePosixFiles(board.root());
  testing::FakeClock clock;
  std::string out, err;
  // The two functions collect standard output and standard error in separate strings, so the test
  // can tell which stream a line went to.
  const ViewOutput output{[&](std::string_view b) { out += b; }, [&](std::string_view b) { err += b; }, true};
  auto check = [&](bool quiet) {
    // Both strings are emptied first, so each comparison sees the latest run alone.
    out.clear();
    err.clear();
    BoardView view;
    view.kind = BoardView::Kind::Check;
    return showBoardView(view, quiet, *files, clock, output);
  };
  EXPECT_EQ(check(false), 0);
  EXPECT_EQ(out, "0 errors, 0 warnings, 0 notes\n");
  board.dir.write("exclude.txt", "SYSOP\r\nGuest\r\n");
  EXPECT_EQ(check(false), 0);
  EXPECT_EQ(out,
            "exclude.txt line 2: note: \"Guest\" is the name of no user of users.dat\n"
            "0 errors, 0 warnings, 1 note\n");
  // The unknown name in exclude.txt is still there, which is why the count below shows 1 note
  // beside the new warning.
  board.dir.write("ratios.cfg", replaced(kGoodRatios, "Mode:B", "Mode:X"));
  EXPECT_EQ(check(false), 1);
  // Picks out the last line: the search starts before the final line feed, finds the one that ends
  // the line above, and the text after it is the count.
  EXPECT_EQ(out.substr(out.rfind("\n", out.size() - 2) + 1), "0 errors, 1 warning, 1 note\n");
  board.writeSiteConfig(replaced(kGoodSiteConfig, "\r\n2\r\n", "\r\nx\r\n"));
  EXPECT_EQ(check(false), 2);
  // In a normal run even errors go to standard output, and standard error stays empty.
  EXPECT_EQ(err, "");
  // Quiet: warnings and errors on standard error, notes and the count left out.
  EXPECT_EQ(check(true), 2);
  EXPECT_EQ(out, "");
  // The note about Guest is missing although exclude.txt has not changed. The members.cfg line
  // comes before the ratios.cfg line, and both are compared with their advice, which the table
  // above mostly leaves out.
  EXPECT_EQ(
      err,
      "members.cfg line 5: error: \"x\" is no whole number from -32768 to 32767: runs end with run-time "
      "error 106; write a number\n"
      "ratios.cfg line 3: warning: \"X\" is no mode, so /5 tests nothing; write F (files), M (messages) or "
      "B (both)\n");
}

}  // namespace
}  // namespace vossik
