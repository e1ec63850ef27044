/*
 * Runs the roster and ratio reports on a scratch board and compares exit code, output and error
 * text exactly. Each test writes the board's files, then calls show(), which parses real arguments
 * and collects what the report sends to its two outputs. The fake clock fixes the day, so the
 * run-out dates in the expected texts follow from the days left. Error cases check that the exit
 * code is the run-time error's number.
 */
#include "app/board_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "board/ratio_settings.h"
#include "platform/files.h"
#include "support/fake_platform.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::FakeClock;
using testing::TempBoard;
using testing::UserSpec;

// A report or check on a scratch board, its output kept.
class BoardViewTest : public ::testing::Test {
 protected:
  BoardViewTest() : files(makePosixFiles(board.root())) {}

  // Returns the report's exit code. The two texts are cleared first, so out and err hold the
  // latest call alone and a test can call this repeatedly.
  int show(const std::vector<std::string>& arguments, bool utf8 = true) {
    out.clear();
    err.clear();
    const CommandLine line = parseCommandLine(arguments);
    // EXPECT and not ASSERT, because ASSERT needs a function returning void.
    EXPECT_EQ(line.action, CommandLine::Action::View);
    const ViewOutput output{[this](std::string_view bytes) { out += bytes; },
                            [this](std::string_view bytes) { err += bytes; }, utf8};
    return showBoardView(line.view, line.quiet, *files, clock, output);
  }

  // Must stand before files: members are initialised in the order declared, and the constructor
  // builds files from board.root().
  TempBoard board;
  std::unique_ptr<Files> files;
  FakeClock clock;  // Tuesday 22 December 2026
  std::string out;
  std::string err;
};

// Six members: the first to run out today, one tomorrow, one at the first
// warning, one marked, one who never runs out, one with a long name.
std::vector<MemberRecord> sixMembers() {
  // User numbers are stored from 0 and shown from 1, so Ann Lee's 4 is printed as user 5. The last
  // name has 31 letters, one more than a record holds.
  std::vector<MemberRecord> roster = {
      TempBoard::member(4, "Ann Lee", 7),
      TempBoard::member(0, "bob Stone", 0, 30, 0),
      TempBoard::member(9, "Cy Fox", 1),
      TempBoard::member(2, "Dee Marked", 12),
      TempBoard::member(3, "Eve Forever", -1),
      TempBoard::member(5, "Fitzgerald Alexander Montgomery", 90, 30, 0),
  };
  roster[3].setDeleteMark(1);
  roster[5].setMemberSince("FRIDAY 01-01-2027");
  return roster;
}

// Days left of -1 means never, so Eve Forever sorts last and is not among the expiring. The limit
// of 7 is inclusive: the members with 0, 1 and 7 days make the three counted. Ninety days from
// 12-22-2026 is 03-22-2027.
TEST_F(BoardViewTest, RosterReportListsEveryMemberByDaysLeftWithTheDayItRunsOut) {
  board.writeRoster(sixMembers());
  EXPECT_EQ(show({"--report"}), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out,
            "Member User Name                   Level Days Runs out   Drop Since      Marked\n"
            "     2    1 bob Stone                 30    0 12-22-2026    0 12-22-2026\n"
            "     3   10 Cy Fox                    20    1 12-23-2026   10 12-22-2026\n"
            "     1    5 Ann Lee                   20    7 12-29-2026   10 12-22-2026\n"
            "     4    3 Dee Marked                20   12 01-03-2027   10 12-22-2026 yes\n"
            "     6    6 Fitzgerald Alexander\xE2\x80\xA6     30   90 03-22-2027    0 01-01-2027\n"
            "     5    4 Eve Forever               20   -1 never        10 12-22-2026\n"
            "6 members, 3 expire within 7 days\n");
  // Every line fits 79 columns (the ellipsis is three bytes, one column).
  for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(out.substr(start, end - start).size(), 79u + 2);
}

TEST_F(BoardViewTest, RosterReportSortsAsAskedAndListsOnlyTheExpiring) {
  board.writeRoster(sixMembers());
  auto names = [this]() {
    std::vector<std::string> found;
    // Starts after the heading line and stops at the summary, leaving the member lines in the
    // order printed.
    for (size_t start = out.find('\n') + 1, end; (end = out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string line = out.substr(start, end - start);
      if (line.find(" members,") != std::string::npos) break;
      // The member and user columns with their spaces take 12 characters; ten of the name are
      // enough to tell the members apart, with short names padded.
      found.push_back(line.substr(12, 10));
    }
    return found;
  };
  // ASSERT stops the test here if the report fails, before names() reads its text.
  ASSERT_EQ(show({"-r", "--sort", "member"}), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann Lee   ", "bob Stone ", "Cy Fox    ", "Dee Marked",
                                               "Eve Foreve", "Fitzgerald"}));
  // The order equals the member order, and bob Stone is what tests the letter case: by plain byte
  // values his small b would put him last.
  ASSERT_EQ(show({"-r", "--sort", "name"}), 0);  // letter case aside
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann Lee   ", "bob Stone ", "Cy Fox    ", "Dee Marked",
                                               "Eve Foreve", "Fitzgerald"}));
  // The four members at level 20 come first as members 1, 3, 4 and 5, then 2 and 6 at level 30.
  ASSERT_EQ(show({"-r", "--sort", "level"}), 0);  // ties by member number
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann Lee   ", "Cy Fox    ", "Dee Marked", "Eve Foreve",
                                               "bob Stone ", "Fitzgerald"}));
  ASSERT_EQ(show({"-r", "--expiring", "7"}), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"bob Stone ", "Cy Fox    ", "Ann Lee   "}));
  // The filter shortens the list but not the total, which still counts all six members.
  EXPECT_NE(out.find("\n6 members, 3 expire within 7 days\n"), std::string::npos);
  ASSERT_EQ(show({"-r", "--expiring", "0"}), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"bob Stone "}));
  EXPECT_NE(out.find("\n6 members, 1 expires within 0 days\n"), std::string::npos);
}

TEST_F(BoardViewTest, RosterReportAsCommaSeparatedValuesAndInAscii) {
  std::vector<MemberRecord> roster = sixMembers();
  // A name with a comma and quotes must come out quoted, with each inner quote doubled.
  roster[0].setName("Lee, \"Ann\"");
  roster[2].setName("Cy F\x94x");  // o with diaeresis in code page 437
  board.writeRoster(roster);
  ASSERT_EQ(show({"--report", "--csv", "--sort", "member"}), 0);
  EXPECT_EQ(out,
            "member,user,name,level,days_left,runs_out,drop_to,member_since,marked_for_removal\r\n"
            "1,5,\"Lee, \"\"Ann\"\"\",20,7,12-29-2026,10,12-22-2026,\r\n"
            "2,1,bob Stone,30,0,12-22-2026,0,12-22-2026,\r\n"
            "3,10,Cy F\xC3\xB6x,20,1,12-23-2026,10,12-22-2026,\r\n"
            "4,3,Dee Marked,20,12,01-03-2027,10,12-22-2026,yes\r\n"
            "5,4,Eve Forever,20,-1,never,10,12-22-2026,\r\n"
            "6,6,Fitzgerald Alexander Montgomer,30,90,03-22-2027,0,01-01-2027,\r\n");
  // Without UTF-8 the o with diaeresis becomes a plain o, and the ellipsis becomes three full
  // stops, which costs the cut name one more letter.
  ASSERT_EQ(show({"--report", "--sort", "member"}, false), 0);
  EXPECT_NE(out.find("    3   10 Cy Fox "), std::string::npos);
  EXPECT_NE(out.find(" Fitzgerald Alexande... "), std::string::npos);
  // The unsigned type matters: where char is signed, a byte above 127 would be negative and pass
  // the comparison.
  for (unsigned char c : out) EXPECT_LT(c, 128);
}

TEST_F(BoardViewTest, RosterReportWithoutRosterOrOnDamagedFiles) {
  // A missing roster is not a failure: the exit code is 0 and the hint goes to the error output,
  // leaving the report empty.
  EXPECT_EQ(show({"--report"}), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "vossik: members.dat is missing: make the roster with vossik /1\n");

  board.writeRoster({});
  // With no rows to fit, each column shrinks to the width of its heading.
  EXPECT_EQ(show({"--report"}), 0);
  EXPECT_EQ(out,
            "Member User Name Level Days Runs out Drop Since Marked\n0 members, 0 expire within 7 days\n");

  // A line rewritten with Linux line ends: the run-time error the daily
  // event gives, and the line that says why.
  board.writeSiteConfig("bbs\nScratch board\r\nfor tests\r\n7\r\n2\r\nLow: 10\r\nHigh:50\r\n");
  EXPECT_EQ(show({"--report"}), 106);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err,
            "Runtime error 106 at read members.cfg line 5.\n"
            "members.cfg line 1 ends with a line feed alone; Vossik reads DOS line ends (CR LF): convert "
            "the file with unix2dos\n");

  TempBoard bare;
  bare.dir.write("members.cfg", "");
  std::remove(bare.dir.file("members.cfg").c_str());
  // From here show() reads the second board, which has no members.cfg.
  files = makePosixFiles(bare.root());
  EXPECT_EQ(show({"--report", "ratios"}), 2);
  EXPECT_EQ(err, "Runtime error 2 at open members.cfg.\n");
}

// ---- The ratio report ----

void writeRatios(const TempBoard& board, char mode, const char* kind, bool verify) {
  // Writes ratios.cfg with fixed limits, so the tests differ just in mode, kind and the last line,
  // VERIFY or ALL. With these limits 10 calls per message or 5 files down per file up is the
  // raising side, 30 and 20 the lowering side, and a step is 2 levels.
  board.dir.write("ratios.cfg", std::string("Low: 10\r\nHigh:100\r\nMode:") + mode +
                                    "\r\nRCPM:10\r\nLCPM:30\r\nRFR: 5\r\nLFR: 20\r\nAdj: 2\r\nKind:" + kind +
                                    "\r\n" + (verify ? "VERIFY" : "ALL") + "\r\n");
}

TEST_F(BoardViewTest, RatioReportShowsWhatTheCheckWouldDoUserByUser) {
  board.writeUsers(std::vector<UserSpec>{
      {.name = "Sysop", .level = 100, .calls = 5, .messages = 9},
      {.name = "Ann Lee",
       .level = 20,
       .calls = 95,
       .filesUploaded = 8,
       .filesDownloaded = 30,
       .messages = 12},
      {.name = "Bo Dee", .level = 20, .calls = 120, .messages = 3},
      {.name = "Cy Fox", .level = 30, .calls = 10, .filesUploaded = 1, .filesDownloaded = 40, .messages = 2},
      {.name = "Guest", .level = 20, .calls = 400},
      {.name = "Di Low", .level = 5, .calls = 400},
  });
  // Matches the user Guest although the letter case differs, so he is missing from the report.
  board.dir.write("exclude.txt", "GUEST\r\n");
  // The third member is there for his name: "0" takes him off the roster whatever his ratios are.
  board.writeRoster({TempBoard::member(1, "Ann Lee", 30), TempBoard::member(3, "Cy Fox", 80, 30, 0),
                     TempBoard::member(5, "0", 3)});
  writeRatios(board, 'B', "FILES", false);
  EXPECT_EQ(show({"--report", "ratios"}), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out,
            "User Name    Level Calls Msgs  C/M Up Down  D/U /5 would      Rules\n"
            "   2 Ann Lee    20    95   12  7.9  8   30  3.8 raise to 24 * M1, F1\n"
            "   3 Bo Dee     20   120    3 40.0  0    0    - lower to 18   M2\n"
            "   4 Cy Fox     30    10    2  5.0  1   40 40.0 nothing       M1, F2\n"
            "* a member: his level changes, so he leaves the roster\n"
            "removed member 1, user 2 Ann Lee from the roster: level changed by the ratio check\n"
            "removed member 3, user 6 0 from the roster: named \"0\"\n"
            "/5 summary: 3 users checked, 1 raised, 1 lowered, 2 removed from the roster, 4 notice files\n");

  // With the message rules off, Ann Lee gets one raise, to 22, and nothing offsets Cy Fox's cut
  // any more: he falls to 28 and leaves the roster. The users have no kilobytes set, so those
  // columns are zero while the file counts decide.
  writeRatios(board, 'F', "KBYTES", false);
  ASSERT_EQ(show({"--report", "ratios", "--csv"}), 0);
  EXPECT_EQ(out,
            "user,name,level,files_up,files_down,files_down_per_up,kb_up,kb_down,kb_down_per_up,action,rules,"
            "new_level,roster\r\n"
            "2,Ann Lee,20,8,30,3.8,0,0,-,raise,F1,22,removed\r\n"
            "3,Bo Dee,20,0,0,-,0,0,-,nothing,,20,\r\n"
            "4,Cy Fox,30,1,40,40.0,0,0,-,lower,F2,28,removed\r\n");
}

TEST_F(BoardViewTest, RatioReportWithVerifyAndNoSnapshotSaysTheCheckWouldTakeItFirst) {
  board.writeUsers(std::vector<UserSpec>{{.name = "Ann Lee", .level = 20, .calls = 95, .messages = 12},
                                         {.name = "ann lee", .level = 20, .calls = 9, .messages = 12}});
  writeRatios(board, 'M', "FILES", true);
  ASSERT_EQ(show({"--report", "ratios"}), 0);
  // The report must only describe the snapshot /5 would take, never write it.
  EXPECT_FALSE(board.dir.exists("Ratios.dat"));
  // The second user shares the first one's snapshot entry, whose messages
  // are his: he is not active either.
  EXPECT_EQ(
      out,
      "Ratios.dat is missing: /5 would take it now, from the user file as it stands, so nobody has been "
      "active since and nobody is checked\n"
      "User Name Level Calls Msgs C/M /5 would Rules\n"
      "/5 summary: 0 users checked, 0 raised, 0 lowered, 0 removed from the roster, 0 notice files\n");
  ASSERT_EQ(show({"--report", "ratios", "--csv"}), 0);
  // In CSV form the explanation moves to the error output, so the standard output stays parseable
  // with just its heading row.
  EXPECT_EQ(err.substr(0, 30), "vossik: Ratios.dat is missing:");
  EXPECT_EQ(out, "user,name,level,calls,messages,calls_per_message,action,rules,new_level,roster\r\n");

  // Without ratios.cfg the check only shows its format.
  std::remove(board.dir.file("ratios.cfg").c_str());
  // As with a missing roster, this is a message and exit code 0, not a run-time error.
  EXPECT_EQ(show({"--report", "ratios"}), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "vossik: ratios.cfg is missing: /5 would only show its format\n");
  // A divisor of 0 the mode uses: the check's own error.
  board.dir.write("ratios.cfg", "Low: 10\r\nHigh:100\r\nMode:M\r\nRCPM:0\r\n");
  EXPECT_EQ(show({"--report", "ratios"}), 200);
  EXPECT_EQ(err, "Runtime error 200 at divide by ratios.cfg line 4.\n");
}

}  // namespace
}  // namespace vossik
