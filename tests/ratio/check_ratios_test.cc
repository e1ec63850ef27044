/*
 * Tests the ratio check in three ways: the rule function alone on a table of users, whole runs of
 * "/5" on a temporary board, and the states a power cut could leave during such a run. A run reads
 * ratios.cfg and exclude.txt, changes levels in the host's users.dat, writes notices for the
 * changed users, takes changed members off the roster and ends with a summary in the log. With
 * VERIFY in ratios.cfg, the activity saved in Ratios.dat decides who is examined. The tests
 * prepare these files and compare what the run leaves.
 */
#include "ratio/check_ratios.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "board/activity_snapshot.h"
#include "board/notice_templates.h"
#include "board/ratio_settings.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/board_cuts.h"
#include "support/crash_files.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"
#include "util/date_time_text.h"

namespace vossik {
namespace {

using testing::attrOf;
using testing::FakePlatform;
using testing::FileCall;
using testing::rowText;
using testing::TempBoard;
using testing::UserSpec;

// ---- The rules, user by user ----

RatioSettings baseSettings(uint8_t mode, const char* kind = kFilesKind) {
  // Range 10 to 100, 2 levels a rule. Between the raise and lower limits, 10 and 30 for calls a
  // message and 5 and 20 for downloads an upload, nothing fires, so a case can set off a single
  // rule by moving one figure.
  RatioSettings s;
  s.lowestSecurity = 10;
  s.highestSecurity = 100;
  s.checkMode = mode;
  s.raiseCallsPerMessage = 10;
  s.lowerCallsPerMessage = 30;
  s.raiseFileRatio = 5;
  s.lowerFileRatio = 20;
  s.adjustAmount = 2;
  s.ratioKind = kind;
  return s;
}

// Calls the rule function directly, with no files or run around it. A case gives both the level
// and the rules expected, so rules that cancel out still show, as do those whose effect the range
// cuts short.
TEST(AdjustSecurityLevel, RulesOnATableOfCases) {
  struct Case {
    const char* label;
    RatioSettings settings;
    UserSpec user;
    int level;
    // The fired rules joined by a comma and a blank, messages before files before kilobytes; empty
    // when nothing fired.
    const char* rules;
  };
  // Raise and lower limits are swapped so that both sides fire on the same figures. 40 calls give
  // 40 / 30 = 1, below 2 messages (M1), and 40 / 10 = 4, above 2 (M2). The files do the same with
  // 20 / 20 = 1 and 20 / 5 = 4 against 2 uploads. Two steps up and two down leave level 20.
  RatioSettings cancelling = baseSettings('B');
  cancelling.raiseCallsPerMessage = 30;
  cancelling.lowerCallsPerMessage = 10;
  cancelling.raiseFileRatio = 20;
  cancelling.lowerFileRatio = 5;
  // One step is 32767 here, so 32000 + 32767 = 64767 and -32000 - 32767 = -64767 both leave the
  // 16-bit range of a level. The sum has to be clamped before it is narrowed, or it would wrap to
  // the other sign.
  RatioSettings nearTop = baseSettings('M');
  nearTop.lowestSecurity = -32768;
  nearTop.highestSecurity = 32767;
  nearTop.adjustAmount = 32767;
  // INT_MIN / -1 is 2147483648, one more than an int holds. As a wider number it is above the
  // INT_MAX uploads and fires F2; wrapped to a negative one it would fire F1 instead.
  RatioSettings negative = baseSettings('F');
  negative.raiseFileRatio = -1;
  negative.lowerFileRatio = -1;
  // The figures at the limits fit a whole-number division by the setting, compared with the
  // messages or uploads: 59 / 30 = 1 is not above 1 message, while 60 / 30 = 2 is and gives M2.
  // Without messages a separate rule, M3, starts at 30 calls. Without uploads no file rule
  // applies, however many downloads there are.
  const std::vector<Case> cases = {
      {"M1 alone", baseSettings('M'), {.level = 20, .calls = 10, .messages = 2}, 22, "M1"},
      {"M2 alone", baseSettings('M'), {.level = 20, .calls = 120, .messages = 3}, 18, "M2"},
      {"59 calls, 1 message: exactly at the ratio",
       baseSettings('M'),
       {.level = 20, .calls = 59, .messages = 1},
       20,
       ""},
      {"60 calls, 1 message", baseSettings('M'), {.level = 20, .calls = 60, .messages = 1}, 18, "M2"},
      {"no messages, 30 calls", baseSettings('M'), {.level = 20, .calls = 30}, 18, "M3"},
      {"no messages, 29 calls", baseSettings('M'), {.level = 20, .calls = 29}, 20, ""},
      {"F1 alone", baseSettings('F'), {.level = 20, .filesUploaded = 2, .filesDownloaded = 5}, 22, "F1"},
      {"F2 alone", baseSettings('F'), {.level = 20, .filesUploaded = 1, .filesDownloaded = 50}, 18, "F2"},
      {"K1 alone", baseSettings('F'), {.level = 20, .kbUploaded = 2, .kbDownloaded = 5}, 22, "K1"},
      {"K2 alone", baseSettings('F'), {.level = 20, .kbUploaded = 1, .kbDownloaded = 50}, 18, "K2"},
      {"no uploads: no file test",
       baseSettings('F'),
       {.level = 20, .calls = 500, .filesDownloaded = 100000, .kbDownloaded = 900000},
       20,
       ""},
      {"mode F lowers twice and ignores messages",
       baseSettings('F'),
       {.level = 20,
        .calls = 300,
        .filesUploaded = 1,
        .filesDownloaded = 50,
        .kbUploaded = 1,
        .kbDownloaded = 50},
       16,
       "F2, K2"},
      {"mode B FILES: never the kilobyte test",
       baseSettings('B', kFilesKind),
       {.level = 20, .filesUploaded = 2, .filesDownloaded = 5, .kbUploaded = 1, .kbDownloaded = 50},
       22,
       "F1"},
      {"mode B KBYTES: never the file-count test",
       baseSettings('B', kKbytesKind),
       {.level = 20, .filesUploaded = 2, .filesDownloaded = 5, .kbUploaded = 1, .kbDownloaded = 50},
       18,
       "K2"},
      {"mode B: message and file rules add up",
       baseSettings('B'),
       {.level = 20, .calls = 30, .filesUploaded = 1, .filesDownloaded = 50},
       16,
       "M3, F2"},
      {"mode M ignores files",
       baseSettings('M'),
       {.level = 20, .filesUploaded = 1, .filesDownloaded = 50},
       20,
       ""},
      {"no test for another mode",
       baseSettings(' '),
       {.level = 20, .calls = 300, .filesUploaded = 1, .filesDownloaded = 50},
       20,
       ""},
      {"rules that cancel out",
       cancelling,
       {.level = 20, .calls = 40, .filesUploaded = 2, .filesDownloaded = 20, .messages = 2},
       20,
       "M1, M2, F1, F2"},
      {"clamped at the floor",
       baseSettings('F'),
       {.level = 12, .filesUploaded = 1, .filesDownloaded = 50, .kbUploaded = 1, .kbDownloaded = 50},
       10,
       "F2, K2"},
      {"clamped at the ceiling", baseSettings('M'), {.level = 99, .calls = 0, .messages = 1}, 100, "M1"},
      {"a level near 32767 does not wrap", nearTop, {.level = 32000, .messages = 1}, 32767, "M1"},
      {"a level near -32768 does not wrap", nearTop, {.level = -32000, .calls = 31}, -32768, "M3"},
      {"no quotient overflows",
       negative,
       {.level = 20, .filesUploaded = INT_MAX, .filesDownloaded = INT_MIN},
       18,
       "F2"},
  };
  for (const Case& c : cases) {
    RatioAdjustment a = adjustSecurityLevel(c.settings, TempBoard::user(c.user));
    // The expected level is the one after the range is applied: 12 - 2 - 2 = 8 comes out as 10,
    // and 99 + 2 = 101 as 100.
    EXPECT_EQ(a.level, c.level) << c.label;
    EXPECT_EQ(a.rules, c.rules) << c.label;
  }
}

// ---- Whole runs of "/5" ----

std::string cfg(const std::vector<std::string>& lines) {
  // Ends each entry with CR LF. The position of an entry counts, since an error names the settings
  // line by its number.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Mode M, raise at 10 calls a message, lower at 30, 5 levels a rule.
std::string messageRatios(const std::string& verify = "") {
  // The tenth line is always written and is empty by default, which leaves the check unverified.
  // Passing "verify" in either letter case turns the snapshot on.
  return cfg({"Low: 10", "High:100", "Mode:M", "RCPM:10", "LCPM:30", "RFR: 5", "LFR: 20", "Adj: 5",
              "Kind:FILES", verify});
}

// Runs the whole program on a board of its own and reads back the levels, the log, the notices and
// the screens it left. The board has to be declared before the fake, whose constructor takes the
// board's root.
class CheckRatiosRun : public ::testing::Test {
 protected:
  CheckRatiosRun() : fake(board.root()) {}

  int run() { return runProgram(fake.platform, "/5"); }
  std::vector<int> levels() const {
    std::vector<int> result;
    for (const HostUserRecord& u : board.readUsers()) result.push_back(u.securityLevel());
    return result;
  }
  // A missing log gives an empty list, so a test can compare it like one that has lines. Each line
  // is taken without the newline that ends it.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    if (!board.dir.exists("vossik.log")) return lines;
    std::string text = board.dir.read("vossik.log");
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  // The default notice text for one of four slots: 1 and 2 are the .ANS and .BBS of a raised user,
  // 3 and 4 those of a lowered one. Date and time come from the fake's clock, which the run uses
  // too, so whole texts can be compared.
  std::string templateText(int slot) const {
    LocalTime t = fake.clock.time;
    std::string text;
    for (const std::string& line : buildDefaultTemplate({dateText(t), timeText(t), "7", "2"}, true, slot))
      text += line + "\r\n";
    return text;
  }
  // The sink keeps the screen as it stood before each clear. The last entry is what a finished run
  // showed just before its final clear; at least one clear must have taken place.
  const Screen& lastScreen() const { return fake.sink.beforeClears.back(); }

  TempBoard board;
  FakePlatform fake;
};

// With 5 levels a rule, Low End goes from 10 to 15, Floor from 12 to 7 and so to 10, Ceiling from
// 98 to 103 and so to 100. The range takes in its lowest level but not its highest, so Sysop stays
// at 100 although 50 calls without a message would fire M3. Five users count as checked: those
// three, Quiet and Cancel.
TEST_F(CheckRatiosRun, AdjustsTheUsersInRangeOnly) {
  board.dir.write("ratios.cfg", messageRatios());
  // Neither entry is written exactly like the name it must match: one differs in letter case, the
  // other has 30 characters against a name of 31.
  board.dir.write("exclude.txt", "ann excluded\r\n" + std::string(30, 'X') + "\r\n");
  const std::vector<UserSpec> users = {
      {.name = "Sysop", .level = 100, .calls = 50},                 // at highestSecurity: not examined
      {.name = "Low End", .level = 10, .messages = 1},              // at lowestSecurity: raised
      {.name = "Below", .level = 9, .messages = 1},                 // outside the range
      {.name = "Above", .level = 150, .calls = 50},                 // outside the range
      {.name = "Floor", .level = 12, .calls = 30},                  // lowered to the floor
      {.name = "Ceiling", .level = 98, .messages = 1},              // raised to the ceiling
      {.name = "ANN EXCLUDED", .level = 50, .calls = 50},           // excluded in another case
      {.name = "Quiet", .level = 50, .calls = 10, .messages = 1},   // keeps the ratio
      {.name = std::string(31, 'X'), .level = 50, .calls = 50},     // excluded by its first 30
      {.name = "Cancel", .level = 50, .calls = 20, .messages = 0},  // nothing fires
  };
  board.writeUsers(users);
  const std::vector<uint8_t> before = board.usersBytes();

  ASSERT_EQ(run(), 0);
  const std::vector<int> expected = {100, 15, 9, 150, 10, 100, 50, 50, 50, 50};
  EXPECT_EQ(levels(), expected);
  // Every byte but the level is as it was; users.bak is the file before the change.
  std::vector<HostUserRecord> after = board.readUsers();
  // Each record is built again from its spec, given the expected level and compared whole, so a
  // stray write to another field would fail here.
  for (size_t i = 0; i < users.size(); ++i) {
    HostUserRecord want = TempBoard::user(users[i], static_cast<int>(i));
    want.setSecurityLevel(static_cast<int16_t>(expected[i]));
    EXPECT_EQ(after[i], want) << i;
  }
  EXPECT_EQ(board.dir.readBytes("users.bak"), before);
  // Only the three changed records were written.
  EXPECT_EQ(fake.files.callCount(FileCall::Write, "users.dat"), 3);
  // The log follows the stages of the run: level changes first, then notices, then the summary.
  // Two files for each of the three changed users make the 6 notice files.
  EXPECT_EQ(
      logLines(),
      (std::vector<std::string>{
          "2026-12-22 09:30 /5 raised user 2 Low End from level 10 to 15 (M1)",
          "2026-12-22 09:30 /5 lowered user 5 Floor from level 12 to 10 (M3)",
          "2026-12-22 09:30 /5 raised user 6 Ceiling from level 98 to 100 (M1)",
          "2026-12-22 09:30 /5 raised-level notice for user 2 Low End, notice files 2.ANS "
          "and 2.BBS",
          "2026-12-22 09:30 /5 lowered-level notice for user 5 Floor, notice files 5.ANS and "
          "5.BBS",
          "2026-12-22 09:30 /5 raised-level notice for user 6 Ceiling, notice files 6.ANS "
          "and 6.BBS",
          "2026-12-22 09:30 /5 summary: 5 users checked, 2 raised, 1 lowered, 0 removed from the roster, "
          "6 notice files",
      }));
  // Notices named after the user's number on the board, raised from the
  // ratioup templates, lowered from ratiodn.
  EXPECT_EQ(board.dir.read("bbs/display/2.ANS"), templateText(1));
  EXPECT_EQ(board.dir.read("bbs/display/2.BBS"), templateText(2));
  EXPECT_EQ(board.dir.read("bbs/display/5.ANS"), templateText(3));
  EXPECT_EQ(board.dir.read("bbs/display/5.BBS"), templateText(4));
  EXPECT_EQ(board.dir.read("bbs/display/6.ANS"), templateText(1));
  // Users 1 and 3 kept their levels, so neither may get a notice.
  EXPECT_FALSE(board.dir.exists("bbs/display/1.ANS"));
  EXPECT_FALSE(board.dir.exists("bbs/display/3.ANS"));
  // The screen before the final clear: the check's message erased in white
  // on blue, the notice writer's lines; then white on black, cleared.
  const Screen& s = lastScreen();
  // These columns take in 33 to 52, where the check's message stood.
  EXPECT_EQ(rowText(s, 10, 26, 53), std::string(28, ' '));
  EXPECT_EQ(testing::attrAt(s, 33, 10), attrOf(15, 1));
  EXPECT_EQ(rowText(s, 11, 15, 29), "Creating File: ");
  EXPECT_EQ(rowText(s, 11, 30, 46), "BBS\\DISPLAY\\6.ANS");
  EXPECT_EQ(testing::attrAt(fake.screen(), 1, 1), attrOf(15, 0));
  EXPECT_EQ(testing::rowTrimmed(fake.screen(), 10), "");
}

// Ann gains 5 by M1 and Bob loses 5 by M2, so both leave the roster. Cy gets 5 from M1 and loses 5
// by F2: two rules fired, but his level ends where it began, so his unmarked record stays.
TEST_F(CheckRatiosRun, ChangedMembersLeaveTheRosterInTheSameRun) {
  board.dir.write("ratios.cfg", cfg({"Low: 10", "High:100", "Mode:B", "RCPM:10", "LCPM:30", "RFR: 5",
                                     "LFR: 20", "Adj: 5", "Kind:FILES"}));
  // Only the .ANS notice for lowered users gets a template file. The others fall back on the
  // default texts, so Bob's two notices come from different sources.
  board.dir.write("ratiodn.ans", "Lowered, sorry.\r\n");
  board.writeUsers(std::vector<UserSpec>{
      {.name = "Ann Lee", .level = 20, .messages = 1},               // raised (M1)
      {.name = "Bob Ray", .level = 20, .calls = 60, .messages = 1},  // lowered (M2)
      {.name = "Cy Dee", .level = 20, .filesUploaded = 1, .filesDownloaded = 50, .messages = 1},  // M1 and F2
  });
  // A changed user's record already marked, a record named "0" and one
  // marked by an earlier run go with the purge too, and are logged.
  MemberRecord marked = TempBoard::member(1, "Bob Ray", 5);
  marked.setDeleteMark(1);
  MemberRecord stale = TempBoard::member(2, "Cy Dee", 5);
  stale.setDeleteMark(1);
  // By position: 1 Cy stays, 2 Ann and 3 Bob are marked by this run, 4 Gone stays, 5 is Bob's
  // record marked beforehand, 6 is named "0" and 7 is Cy's stale record. Two of the seven remain.
  const std::vector<MemberRecord> roster = {TempBoard::member(2, "Cy Dee", 5),
                                            TempBoard::member(0, "Ann Lee", 5),
                                            TempBoard::member(1, "Bob Ray", 5),
                                            TempBoard::member(-1, "Gone", 5),
                                            marked,
                                            TempBoard::member(2, "0", 5),
                                            stale};
  board.writeRoster(roster);

  ASSERT_EQ(run(), 0);
  EXPECT_EQ(levels(), (std::vector<int>{25, 15, 20}));
  std::vector<MemberRecord> kept = board.readRoster();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].name(), "Cy Dee");
  EXPECT_EQ(kept[1].name(), "Gone");
  EXPECT_EQ(kept[0].deleteMark(), 0);
  // members.bak is the roster as the pack found it, the changed members marked.
  std::vector<MemberRecord> backup = board.readRoster("members.bak");
  ASSERT_EQ(backup.size(), 7u);
  // Only the records whose mark was newly set were written back.
  EXPECT_EQ(fake.files.callCount(FileCall::Write, "members.dat"), 2);
  EXPECT_EQ(backup[1].deleteMark(), 1);
  EXPECT_EQ(backup[2].deleteMark(), 1);
  EXPECT_EQ(backup[0].bytes()[106], 0);
  // Member 5 was already marked, yet its reason is the level change: that reason takes precedence
  // over an earlier mark. Removals are logged after the notices, and the 5 in the summary counts
  // the newly marked, the already marked and the "0" record alike.
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{
                "2026-12-22 09:30 /5 raised user 1 Ann Lee from level 20 to 25 (M1)",
                "2026-12-22 09:30 /5 lowered user 2 Bob Ray from level 20 to 15 (M2)",
                "2026-12-22 09:30 /5 raised-level notice for user 1 Ann Lee, notice files 1.ANS "
                "and 1.BBS",
                "2026-12-22 09:30 /5 lowered-level notice for user 2 Bob Ray, notice files 2.ANS "
                "and 2.BBS",
                "2026-12-22 09:30 /5 removed member 2, user 1 Ann Lee from the roster: level "
                "changed by the ratio check",
                "2026-12-22 09:30 /5 removed member 3, user 2 Bob Ray from the roster: level "
                "changed by the ratio check",
                "2026-12-22 09:30 /5 removed member 5, user 2 Bob Ray from the roster: level "
                "changed by the ratio check",
                "2026-12-22 09:30 /5 removed member 6, user 3 0 from the roster: named \"0\"",
                "2026-12-22 09:30 /5 removed member 7, user 3 Cy Dee from the roster: marked for "
                "removal by an earlier run",
                "2026-12-22 09:30 /5 summary: 3 users checked, 1 raised, 1 lowered, 5 removed from "
                "the roster, 4 notice files",
            }));
  EXPECT_EQ(board.dir.read("bbs/display/1.ANS"), templateText(1));
  LocalTime t = fake.clock.time;
  // The expected text is read with the same template reader and the same four values, so the test
  // does not repeat how a template is parsed.
  std::string lowered;
  for (const std::string& line :
       readTemplateFile(fake.files, "ratiodn.ans", false, {dateText(t), timeText(t), "7", "2"}))
    lowered += line + "\r\n";
  EXPECT_EQ(board.dir.read("bbs/display/2.ANS"), lowered);
  EXPECT_EQ(board.dir.read("bbs/display/2.BBS"), templateText(4));
}

// A missing or empty roster is no error: Ann still goes from 20 to 25, her notice is still
// written, and no members.bak appears. An absent members.dat may not be created either.
TEST_F(CheckRatiosRun, RunsWithoutARosterOrWithAnEmptyOne) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty members.dat" : "no members.dat");
    TempBoard b;
    FakePlatform f(b.root());
    b.dir.write("ratios.cfg", messageRatios());
    b.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 20, .messages = 1}});
    if (empty) b.dir.write("members.dat", "");
    EXPECT_EQ(runProgram(f.platform, "/5"), 0);
    EXPECT_EQ(b.readUsers()[0].securityLevel(), 25);
    EXPECT_EQ(b.dir.exists("members.dat"), empty);
    EXPECT_FALSE(b.dir.exists("members.bak"));
    // Searches the screens kept before each clear, since a message could have been shown and wiped
    // again before the run ended.
    for (const Screen& screen : f.sink.beforeClears)
      for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(testing::rowTrimmed(screen, row).find("Member List Empty"), std::string::npos);
    EXPECT_TRUE(b.dir.exists("bbs/display/1.ANS"));
  }
}

// Each user has one message and no calls, so M1 would raise all of them from 20 to 25. A level
// still at 20 therefore means that the name was excluded.
TEST_F(CheckRatiosRun, ExclusionList) {
  struct Case {
    const char* label;
    bool present;
    std::string exclude;
    std::vector<std::string> names;
    std::vector<bool> excluded;
  };
  // One character longer than the 30 that are compared. The last two cases shorten first the
  // user's name, then the line in the list.
  const std::string name31 = "A name of exactly thirty-one c.";
  // Matching ignores letter case but not a trailing blank. An empty file is not the same as no
  // file: it still excludes the empty name. The NUL case passes a length, because a string built
  // from the bare literal would stop at the NUL and lose the line after it.
  const std::vector<Case> cases = {
      {"any letter case", true, "ann LEE\r\nBOB\r\n", {"Ann Lee", "bob", "Bob "}, {true, true, false}},
      {"an empty file excludes only the empty name", true, "", {"", "Bob"}, {true, false}},
      {"no file excludes nobody", false, "", {"", "Bob"}, {false, false}},
      {"a NUL line ends the list",
       true,
       std::string("Ann\r\n\0\r\nBob\r\n", 12),
       {"Ann", "Bob"},
       {true, false}},
      {"a 31-character name by its first 30", true, name31.substr(0, 30) + "\r\n", {name31}, {true}},
      {"a line of 31 characters is cut to 30", true, name31 + "\r\n", {name31.substr(0, 30)}, {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempBoard b;
    FakePlatform f(b.root());
    b.dir.write("ratios.cfg", messageRatios());
    if (c.present) b.dir.write("exclude.txt", c.exclude);
    std::vector<UserSpec> users;
    for (const std::string& name : c.names) users.push_back({.name = name, .level = 20, .messages = 1});
    b.writeUsers(users);
    ASSERT_EQ(runProgram(f.platform, "/5"), 0);
    std::vector<HostUserRecord> after = b.readUsers();
    for (size_t i = 0; i < users.size(); ++i)
      EXPECT_EQ(after[i].securityLevel(), c.excluded[i] ? 20 : 25) << "user " << i;
  }
}

// ---- With VERIFY ----

std::vector<uint8_t> snapshotOf(const std::vector<HostUserRecord>& users) {
  // Joins one entry per user, in record order with nothing between them, which is what Ratios.dat
  // should hold for these users.
  std::vector<uint8_t> bytes;
  for (const HostUserRecord& u : users) {
    ActivitySnapshot s = ActivitySnapshot::of(u);
    bytes.insert(bytes.end(), s.bytes().begin(), s.bytes().end());
  }
  return bytes;
}

// The rules would raise Ann (M1) and lower Bob, as 90 / 30 = 3 is above his one message. Without a
// Ratios.dat there is no earlier activity to compare with, so the run saves the present figures
// and leaves both users alone.
TEST_F(CheckRatiosRun, FirstVerifiedCheckTakesTheSnapshotAndExaminesNobody) {
  board.dir.write("ratios.cfg", messageRatios("verify"));
  board.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 20, .messages = 1},
                                         {.name = "Bob", .level = 20, .calls = 90, .messages = 1}});
  const std::vector<uint8_t> before = board.usersBytes();
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(board.usersBytes(), before);
  EXPECT_EQ(board.dir.readBytes("Ratios.dat"), snapshotOf(board.readUsers()));
  // No level was changed, so no backup copy is made.
  EXPECT_FALSE(board.dir.exists("users.bak"));
  // The log holds the summary alone.
  EXPECT_EQ(logLines(),
            std::vector<std::string>{"2026-12-22 09:30 /5 summary: 0 users checked, 0 raised, 0 lowered, "
                                     "0 removed from the roster, 0 notice files"});
  EXPECT_TRUE(fake.files.callCount(FileCall::Open, "display") == 0);
  const Screen& s = lastScreen();
  EXPECT_EQ(testing::rowTrimmed(s, 9), testing::rowTrimmed(s, 13));  // the area was cleared to blue
  // The 49 columns are 18 blanks up to column 29, the 24 characters of the message from 30 to 53,
  // and 7 blanks up to 60.
  EXPECT_EQ(rowText(s, 10, 12, 60), std::string(18, ' ') + "Updating User Ratio Info" + std::string(7, ' '));
  EXPECT_EQ(testing::attrAt(s, 30, 10), attrOf(15, 1));
  EXPECT_EQ(testing::attrAt(s, 12, 11), attrOf(15, 1));
}

// A changed level stands for "examined": with at least 90 calls against one or two messages M2
// fires for each of these users, so anyone examined drops below 50. New messages are enough to be
// examined, while more downloaded files count only together with more calls. Uploads alone or
// calls alone do not count, and a name the snapshot lacks is passed over.
TEST_F(CheckRatiosRun, VerifiedCheckExaminesOnlyWhatItsTestsCanSeeChange) {
  // Everybody would be lowered by the rules; only the active ones are.
  const std::string ratios = cfg({"Low: 10", "High:100", "Mode:B", "RCPM:10", "LCPM:30", "RFR: 5", "LFR: 20",
                                  "Adj: 5", "Kind:FILES", "VERIFY"});
  struct Case {
    const char* label;
    UserSpec last;  // as the snapshot saw him
    UserSpec now;
    bool examined;
  };
  auto user = [](const char* name, int calls, int up, int down, int kbUp, int kbDown, int messages) {
    return UserSpec{.name = name,
                    .level = 50,
                    .calls = calls,
                    .filesUploaded = up,
                    .filesDownloaded = down,
                    .kbUploaded = kbUp,
                    .kbDownloaded = kbDown,
                    .messages = messages};
  };
  const std::vector<Case> cases = {
      {"nothing changed", user("A", 90, 1, 50, 1, 50, 1), user("A", 90, 1, 50, 1, 50, 1), false},
      {"uploads alone", user("B", 90, 1, 50, 1, 50, 1), user("B", 90, 2, 50, 9, 50, 1), false},
      {"downloads without calls", user("C", 90, 1, 50, 1, 50, 1), user("C", 90, 1, 60, 1, 50, 1), false},
      {"downloads and calls", user("D", 90, 1, 50, 1, 50, 1), user("D", 91, 1, 60, 1, 50, 1), true},
      {"messages", user("E", 90, 1, 50, 1, 50, 1), user("E", 90, 1, 50, 1, 50, 2), true},
      {"kilobytes, not tested in B FILES", user("F", 90, 1, 50, 1, 50, 1), user("F", 90, 1, 50, 1, 70, 1),
       false},
      {"calls alone", user("G", 90, 1, 50, 1, 50, 1), user("G", 95, 1, 50, 1, 50, 1), false},
      {"not in the snapshot", user("H", 90, 1, 50, 1, 50, 1), user("Other", 91, 1, 60, 1, 50, 2), false},
  };
  std::vector<UserSpec> last, now;
  for (const Case& c : cases) {
    last.push_back(c.last);
    now.push_back(c.now);
  }
  // The order matters: the snapshot is taken from the users.dat on the board at that moment, so
  // the earlier figures go in first and the present ones replace them afterwards.
  board.writeUsers(last);
  writeActivitySnapshot(fake.files, "bbs");
  board.writeUsers(now);
  board.dir.write("ratios.cfg", ratios);
  ASSERT_EQ(run(), 0);
  std::vector<HostUserRecord> after = board.readUsers();
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(after[i].securityLevel() != 50, cases[i].examined) << cases[i].label;
  // Taken anew from the host file as the check left it.
  EXPECT_EQ(board.dir.readBytes("Ratios.dat"), snapshotOf(after));
}

// The mode and the kind are accepted in small letters. ANN's own figures did not change between
// the two writes, yet 7 messages against the first entry's 1 get her examined and raised to 55,
// while Ann stays at 50. Kay is examined for kilobytes although her calls did not grow; 60 / 20 =
// 3 is above her 1 uploaded, so K2 lowers her to 45.
TEST_F(CheckRatiosRun, KilobyteActivityCountsForTheKilobyteTestAndNamesShareTheFirstEntry) {
  board.dir.write("ratios.cfg", cfg({"Low: 10", "High:100", "Mode:b", "RCPM:10", "LCPM:30", "RFR: 5",
                                     "LFR: 20", "Adj: 5", "Kind:kbytes", "VERIFY"}));
  board.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 50, .messages = 1},
                                         {.name = "ANN", .level = 50, .messages = 7},
                                         {.name = "Kay", .level = 50, .kbUploaded = 1, .kbDownloaded = 50}});
  writeActivitySnapshot(fake.files, "bbs");
  // "ANN" is compared with the first entry, Ann's, whose messages differ;
  // Kay downloaded more kilobytes.
  board.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 50, .messages = 1},
                                         {.name = "ANN", .level = 50, .messages = 7},
                                         {.name = "Kay", .level = 50, .kbUploaded = 1, .kbDownloaded = 60}});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(levels(), (std::vector<int>{50, 55, 45}));
}

// ---- Failures ----

TEST_F(CheckRatiosRun, ZeroDivisorStopsBeforeAnyChange) {
  board.dir.write("ratios.cfg", cfg({"Low: 10", "High:100", "Mode:B", "RCPM:0", "LCPM:30"}));
  board.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 20, .messages = 1}});
  board.writeRoster({TempBoard::member(0, "Ann", 5)});
  const std::vector<uint8_t> users = board.usersBytes();
  const std::vector<uint8_t> roster = board.dir.readBytes("members.dat");
  EXPECT_EQ(run(), 200);
  ASSERT_EQ(fake.sink.errorLines.size(), 1u);
  EXPECT_EQ(fake.sink.errorLines[0], "Runtime error 200 at divide by ratios.cfg line 4.");
  EXPECT_EQ(board.usersBytes(), users);
  EXPECT_EQ(board.dir.readBytes("members.dat"), roster);
  EXPECT_FALSE(board.dir.exists("users.bak"));
  EXPECT_FALSE(board.dir.exists("members.bak"));
  EXPECT_FALSE(board.dir.exists("bbs/display/1.ANS"));
  // Read from the screen itself, not from the copies kept before clears: the failed run leaves its
  // message standing.
  const Screen& s = fake.screen();
  EXPECT_EQ(rowText(s, 10, 33, 52), "Checking Ratio info!");
  EXPECT_EQ(testing::attrAt(s, 33, 10), attrOf(142, 1));
}

// The text on row 9 tells whether a Ratios.dat was found or had to be created. In both cases
// loading the snapshot fails before any user is touched, so Ann keeps level 20.
TEST_F(CheckRatiosRun, MessagesOfTheSnapshotStepStayOnAFailure) {
  struct Case {
    const char* label;
    bool snapshotPresent;
    const char* text;
    int colour;
  };
  for (const Case& c : std::vector<Case>{{"empty Ratios.dat", true, "Checking Previous Activity", 14},
                                         {"no Ratios.dat", false, "Creating New Ratios.dat file", 142}}) {
    SCOPED_TRACE(c.label);
    TempBoard b;
    FakePlatform f(b.root());
    b.dir.write("ratios.cfg", messageRatios("VERIFY"));
    b.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 20, .messages = 1}});
    if (c.snapshotPresent) b.dir.write("Ratios.dat", "");
    // Without one, the new snapshot is written, then its load fails.
    if (!c.snapshotPresent) f.files.failOn(FileCall::Open, "ratios.dat", kAccessDenied, 1);
    // The two cases fail for different reasons, so the test asks only for an exit code other than
    // 0.
    EXPECT_NE(runProgram(f.platform, "/5"), 0);
    const Screen& s = f.screen();
    // The last column follows from the length of the text: the 26 characters of "Checking Previous
    // Activity" run from column 30 to 55.
    EXPECT_EQ(rowText(s, 9, 30, 29 + static_cast<int>(std::string(c.text).size())), c.text);
    EXPECT_EQ(testing::attrAt(s, 30, 9), attrOf(c.colour, 1));
    EXPECT_EQ(rowText(s, 10, 33, 52), "Checking Ratio info!");
    EXPECT_EQ(b.readUsers()[0].securityLevel(), 20);
  }
}

// The last argument of failOn lets one write through first, so record 0 is saved and record 1 is
// not. The later stages do not run: Ann gets no notice and her roster record is untouched,
// although her level is already 25.
TEST_F(CheckRatiosRun, AFailedWriteKeepsWhatWasDoneAndItsLogLine) {
  board.dir.write("ratios.cfg", messageRatios());
  board.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 20, .messages = 1},
                                         {.name = "Bob", .level = 20, .messages = 1}});
  board.writeRoster({TempBoard::member(0, "Ann", 5)});
  const std::vector<uint8_t> roster = board.dir.readBytes("members.dat");
  fake.files.failOn(FileCall::Write, "users.dat", kDiskWriteError, 1);
  EXPECT_EQ(run(), kDiskWriteError);
  EXPECT_EQ(levels(), (std::vector<int>{25, 20}));
  EXPECT_EQ(board.dir.readBytes("members.dat"), roster);
  EXPECT_FALSE(board.dir.exists("bbs/display/1.ANS"));
  // A change is logged only once its write has succeeded: Bob has no line of his own, and the
  // summary counts one raise out of two users checked.
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{
                "2026-12-22 09:30 /5 raised user 1 Ann from level 20 to 25 (M1)",
                "2026-12-22 09:30 /5 run-time error 101 at write record 1 of bbs/mwork/users.dat",
                "2026-12-22 09:30 /5 summary: ended by run-time error 101 (disk write error) at "
                "write record 1 of bbs/mwork/users.dat; done: 2 users checked, 1 raised, 0 lowered, "
                "0 removed from the roster, 0 notice files",
            }));
}

// A power cut at any moment of a check leaves every file whole and the
// roster present, and a member marked or gone has his new level; the next
// daily event, run on what the cut left, finishes without harm: the member
// who expires that day is removed with his level dropped, and so is every
// member the check marked.
TEST(CheckRatiosCuts, EveryCutLeavesWholeFilesThatTheNextDailyEventTakesOn) {
  using testing::BoardCuts;
  using testing::CrashStateFiles;
  using testing::holdsMember;
  using testing::hostLevelAt;
  using testing::memberRecordAt;
  using testing::TempDir;
  // Both ways of putting a new file in place are run: exchanging it with the old one, and renames
  // for when the exchange is refused. The board is built anew for each.
  for (bool exchange : {true, false}) {
    const std::string variant = exchange ? "exchange" : "renames";
    TempBoard board;
    board.dir.write("ratios.cfg", messageRatios("VERIFY"));
    // The snapshot of a first check, then the activity since: Ann raised,
    // Bob lowered, Cy active but within the ratio, Dee idle.
    std::vector<UserSpec> users = {{.name = "Ann Lee", .level = 20},
                                   {.name = "Bob Ray", .level = 20},
                                   {.name = "Cy Fox", .level = 20},
                                   {.name = "Dee Dawn", .level = 20}};
    board.writeUsers(users);
    {
      // With no Ratios.dat yet, this run only takes the snapshot. Its platform lives in a block of
      // its own and is gone before the users change.
      FakePlatform first(board.root());
      ASSERT_EQ(runProgram(first.platform, "/5"), 0);
    }
    // Ann: 0 / 10 = 0 is below 1 message, so M1 raises her to 25. Bob: 60 / 30 = 2 is above 1, so
    // M2 lowers him to 15. Cy: 10 / 10 = 1 is not below 1 and 10 / 30 = 0 is not above it, so
    // nothing fires.
    users[0].messages = 1;
    users[1].calls = 60;
    users[1].messages = 1;
    users[2].calls = 10;
    users[2].messages = 1;
    board.writeUsers(users);
    // Bob has no roster record, so his change shows in the host file and his notices alone. Dee is
    // the member who expires on the following day, which takes her level from 20 to 10.
    board.writeRoster({TempBoard::member(0, "Ann Lee", 5), TempBoard::member(2, "Cy Fox", 5),
                       TempBoard::member(3, "Dee Dawn", 0, 20, 10)});
    // The old contents have to be captured before the run, which replaces them. The board is
    // handed over again in runDone for the new ones.
    BoardCuts versions(board);
    const std::string snapshotBefore = board.dir.read("Ratios.dat");

    FakePlatform fake(board.root());
    // Stands between the run and the fake's files and keeps a journal of the operations, from
    // which the states after a cut are derived. The platform is put together by hand so that the
    // run goes through this object.
    CrashStateFiles crash(fake.files, board.root());
    if (!exchange) crash.refuseExchange();
    Platform platform{fake.console, fake.printer, fake.speaker, fake.clock, crash, {}, {}, ""};
    ASSERT_EQ(runProgram(platform, "/5"), 0) << variant;
    const std::string usersAfter = board.dir.read("bbs/mwork/users.dat");
    ASSERT_EQ(hostLevelAt(usersAfter, 0), 25);
    ASSERT_EQ(hostLevelAt(usersAfter, 1), 15);
    versions.runDone(board);
    // A cut may leave the old snapshot or the new one, nothing in between. A missing Ratios.dat
    // would come back as nullopt, which is not in the set, so that fails as well.
    const std::set<std::optional<std::string>> snapshots = {snapshotBefore, board.dir.read("Ratios.dat")};
    std::map<std::string, std::string> notices;  // path -> text
    for (const char* file : {"1.ANS", "1.BBS", "2.ANS", "2.BBS"})
      notices[std::string("bbs/display/") + file] = board.dir.read(std::string("bbs/display/") + file);

    const std::vector<CrashStateFiles::State> states = crash.crashStates();
    // With few or no states the loop below would pass without having checked much.
    EXPECT_GT(states.size(), 30u) << variant;
    for (const CrashStateFiles::State& state : states) {
      // The state counts the operations done before the cut, so the last of them is at index
      // operations - 1. The text identifies the cut in failure messages.
      const std::string cut =
          variant + ", after " + crash.journal()[state.operations - 1] + ", " + state.variant;
      // Tells whether members.dat exists in this state. The roster is an optional, so it is
      // dereferenced below only where this is true.
      const bool present = versions.expectWhole(crash, state, exchange, cut);
      const std::optional<std::string> roster = crash.contentIn(state, "members.dat");
      const std::optional<std::string> hostUsers = crash.contentIn(state, "bbs/mwork/users.dat");
      EXPECT_EQ(snapshots.count(crash.contentIn(state, "Ratios.dat")), 1u) << cut;
      for (const auto& [path, text] : notices) {
        // A notice may be missing, empty or complete after a cut; a part of its text is a failure.
        const std::optional<std::string> got = crash.contentIn(state, path);
        EXPECT_TRUE(!got || got->empty() || got == text) << cut << ": " << path;
      }
      // Ann's new level is on the disk before her mark can be.
      if (present && !holdsMember(*roster, "Ann Lee")) {
        EXPECT_EQ(hostLevelAt(*hostUsers, 0), 25) << cut;
      }
      // Without members.dat the sysop renames m.dat back first.
      if (!present || crash.contentIn(state, "m.dat")) continue;

      // The state is laid out as real files in a directory of its own, so one rerun cannot affect
      // the next.
      TempDir again;
      crash.materialize(state, again.path());
      FakePlatform rerun(again.path());
      // Moves the clock from the 22nd to the 23rd, with the weekday to match. The empty command
      // line then runs the daily event.
      rerun.clock.time.day = 23;
      rerun.clock.time.weekday = 3;
      ASSERT_EQ(runProgram(rerun.platform, ""), 0) << cut;
      const std::string after = again.read("members.dat");
      // A size that is a whole number of records rules out a record cut off in the middle.
      ASSERT_EQ(after.size() % kMemberRecordSize, 0u) << cut;
      std::set<std::string> names;
      for (size_t i = 0; i < after.size() / kMemberRecordSize; ++i) {
        const MemberRecord member = memberRecordAt(after, i);
        // A mark still set here would mean that the event left a member waiting for removal.
        EXPECT_EQ(member.deleteMark(), 0) << cut << ": " << member.name();
        names.insert(member.name());
      }
      // Dee expired that day; Ann stays only where the check's mark never
      // reached the disk.
      EXPECT_EQ(names.count("Dee Dawn"), 0u) << cut;
      EXPECT_EQ(names.count("Cy Fox"), 1u) << cut;
      // The question goes to the roster the cut left, not to the one after the event: Ann must be
      // there now exactly when that roster still held her.
      EXPECT_EQ(names.count("Ann Lee"), holdsMember(*roster, "Ann Lee") ? 1u : 0u) << cut;
      // Record 3 is Dee, whose drop to 10 must happen whichever stage of the check the cut fell
      // in.
      EXPECT_EQ(hostLevelAt(again.read("bbs/mwork/users.dat"), 3), 10) << cut;
    }
  }
}

}  // namespace
}  // namespace vossik
