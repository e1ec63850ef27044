/*
 * Runs the whole program with "/3" on a temporary board, with the keys typed in advance, and
 * checks what is left on the screen, in the roster file, at the printer, the speaker and in the
 * log. When the keys run out the program ends with kBreakExit, which leaves the screen as it stood
 * at that wait. Each run gets a new FakePlatform but keeps the fixture's board, so changes to
 * members.dat carry over from run to run unless a test writes the roster again.
 */
#include "roster/roster_editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/run_error.h"
#include "roster/roster_print.h"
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

constexpr int kBreakExit = 255;  // the key script ran out: the editor was still waiting

// An extended key arrives as two characters, a zero and then its code. The braces build the string
// from the two characters; a plain C string would end at the zero.
std::string ext(uint8_t code) {
  return std::string{'\0', static_cast<char>(code)};
}

// The text must not be longer than width, because the unsigned subtraction would wrap around.
std::string pad(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// A speaker that keeps the screen as it was when each sequence sounded.
class SnapshotSpeaker : public Speaker {
 public:
  explicit SnapshotSpeaker(Console& console) : console_(console) {}
  // Both vectors grow together, so screens[i] is the screen during sequences[i]. It has to be a
  // copy, since later drawing changes the console's own screen.
  void play(const std::vector<Tone>& tones) override {
    sequences.push_back(tones);
    screens.push_back(console_.screen());
  }
  std::vector<std::vector<Tone>> sequences;
  std::vector<Screen> screens;

 private:
  Console& console_;
};

// Values that fill or nearly fill their areas: the seven digits of the file counts take all of
// columns 14 to 20. The stored user number 10 is shown as 11.
MemberRecord longMember() {
  MemberRecord m = TempBoard::member(10, "Annabelle Leighton-Smythe Jr.", 32000, 32000, 31000);
  m.setMemberSince("WEDNESDAY 12-31-2025");
  m.setPhoneNumber("(513)555-0100");
  m.setCityState("Springfield Twp., Ohio");
  m.setCalls(32000);
  m.setFilesUploaded(9999999);
  m.setFilesDownloaded(8888888);
  m.setMessagesPosted(7777777);
  m.setKbUploaded(99999);
  m.setKbDownloaded(88888);
  return m;
}

// Shorter values than longMember's, so that anything left over from the longer ones shows up. The
// counters run from 1 to 6, which makes two swapped fields visible.
MemberRecord shortMember() {
  MemberRecord m = TempBoard::member(3, "Bob Ray", 5, 20, 10);
  m.setMemberSince("FRIDAY 03-10-1995");
  m.setPhoneNumber("555-0101");
  m.setCityState("Omaha, NE");
  m.setCalls(1);
  m.setFilesUploaded(2);
  m.setFilesDownloaded(3);
  m.setMessagesPosted(4);
  m.setKbUploaded(5);
  m.setKbDownloaded(6);
  return m;
}

class RosterEditorTest : public ::testing::Test {
 protected:
  RosterEditorTest() {
    // Records 1 and 3 differ in the letter case of their name, which the find and delete tests
    // rely on. The name of record 4 is exactly 30 characters long.
    roster = {longMember(), shortMember(), TempBoard::member(6, "ANNABELLE LEIGHTON-SMYTHE JR.", 9),
              TempBoard::member(1, "Cyrus Dee of Springfield Ohio!", -1)};
    board.writeRoster(roster);
  }

  // Runs "/3" on the keys; returns the exit code.
  int run(const std::string& keys, Speaker* speaker = nullptr) {
    // Replaces the platform of the run before, so the screen, printer jobs and tones seen
    // afterwards belong to this run alone. The keys must be in place before runProgram starts.
    fake = std::make_unique<FakePlatform>(board.root());
    fake->keyboard.type(keys);
    Platform platform = fake->platform;
    if (speaker == nullptr) return runProgram(platform, "/3");
    Platform withSpeaker{
        platform.console, platform.printer, *speaker, platform.clock, platform.files, {}, {}, ""};
    return runProgram(withSpeaker, "/3");
  }
  // The platform has to exist first, because the speaker keeps a reference to its console. Another
  // call of this or of run() destroys that console, so the speaker must not be used after it.
  std::unique_ptr<SnapshotSpeaker> snapshotSpeaker() {
    fake = std::make_unique<FakePlatform>(board.root());
    return std::make_unique<SnapshotSpeaker>(fake->console);
  }
  // Like run, on the platform a snapshotSpeaker() call made.
  int runWith(SnapshotSpeaker& speaker, const std::string& keys) {
    fake->keyboard.type(keys);
    Platform withSpeaker{fake->console, fake->printer, speaker, fake->clock, fake->files, {}, {}, ""};
    return runProgram(withSpeaker, "/3");
  }

  const Screen& screen() { return fake->screen(); }
  // The member number on show.
  std::string shown() {
    std::string field = rowText(screen(), 10, 54, 66);
    return field.substr(0, field.find(' '));
  }
  std::vector<uint8_t> rosterBytes() { return board.dir.readBytes("members.dat"); }
  std::vector<std::string> rosterNames() {
    std::vector<std::string> names;
    for (const MemberRecord& m : board.readRoster()) names.push_back(m.name());
    return names;
  }

  TempBoard board;
  // The roster as first written. Runs change the file but not this copy, so tests use it to
  // restore the file and to work out what they expect.
  std::vector<MemberRecord> roster;
  std::unique_ptr<FakePlatform> fake;
};

TEST_F(RosterEditorTest, ValuesFillTheirAreasInWhiteOnBlue) {
  // Member 1's long values are shown first, so member 2's areas must be blanked.
  EXPECT_EQ(run("+"), kBreakExit);
  const Screen& s = screen();
  struct Area {
    int row, from, to;
    std::string text;
  };
  // Both column bounds are inclusive: 47 to 59 is 13 cells, so " 4" is expected with eleven blanks
  // after it, the first of them where the second digit of member 1's " 11" stood.
  const Area areas[] = {
      {9, 47, 59, " 4"},          {10, 54, 66, "2"},
      {11, 37, 73, "Bob Ray"},    {12, 45, 66, " FRIDAY 03-10-1995"},
      {13, 52, 63, "5"},          {14, 43, 59, "   555-0101"},
      {15, 43, 66, " Omaha, NE"}, {16, 58, 63, "20"},
      {17, 50, 62, "10"},         {10, 11, 19, "1"},
      {11, 14, 20, "2"},          {12, 14, 20, "3"},
      {13, 14, 20, "4"},          {14, 15, 19, "5"},
      {15, 15, 19, "6"},
  };
  for (const Area& a : areas) {
    EXPECT_EQ(rowText(s, a.row, a.from, a.to), pad(a.text, a.to - a.from + 1)) << "row " << a.row;
    // The colour is checked under the padding too, which the text comparison cannot tell from
    // untouched blanks.
    for (int column = a.from; column <= a.to; ++column)
      EXPECT_EQ(attrAt(s, column, a.row), attrOf(15, 1)) << column << "," << a.row;
  }
  // The frame around the areas is untouched.
  EXPECT_EQ(rowText(s, 11, 26, 36), "\xBA    Name: ");
  EXPECT_EQ(rowText(s, 11, 74, 75), "\xBA\xB2");
  EXPECT_EQ(rowText(s, 10, 3, 10), "\xBA Calls:");
  EXPECT_EQ(rowText(s, 15, 20, 23), "  \xBA\xB2");
  EXPECT_EQ(attrAt(s, 36, 11), attrOf(14, 1));
}

TEST_F(RosterEditorTest, LongValuesAndCommandLinesAndPromptBar) {
  EXPECT_EQ(run(""), kBreakExit);
  const Screen& s = screen();
  EXPECT_EQ(rowText(s, 9, 47, 59), " 11          ");
  EXPECT_EQ(rowText(s, 11, 37, 73), pad("Annabelle Leighton-Smythe Jr.", 37));
  EXPECT_EQ(rowText(s, 12, 45, 66), " WEDNESDAY 12-31-2025 ");
  EXPECT_EQ(rowText(s, 14, 43, 59), "   (513)555-0100 ");
  EXPECT_EQ(rowText(s, 10, 11, 19), "32000    ");
  EXPECT_EQ(rowText(s, 11, 14, 20), "9999999");
  EXPECT_EQ(rowText(s, 15, 15, 19), "88888");

  const std::string line1 =
      " Delete member  Quit   Edit this record   Find Member   + =Next    - =Previous  ";
  const std::string line2 =
      " Home= First Record    End= Last Record      Print Record       All Record Print";
  EXPECT_EQ(rowText(s, 1), line1);
  EXPECT_EQ(rowText(s, 2), line2);
  // Red pieces: where each starts and how long it is.
  const std::vector<std::pair<int, int>> red1 = {{1, 2}, {17, 1}, {24, 1}, {43, 1}, {57, 1}, {68, 1}};
  // A piece may include the blanks before its word: {20, 7} covers the four blanks in columns 20
  // to 23 and "End" in 24 to 26.
  const std::vector<std::pair<int, int>> red2 = {{1, 5}, {20, 7}, {40, 7}, {58, 8}};
  auto expectPieces = [&](int row, const std::vector<std::pair<int, int>>& red) {
    for (int column = 1; column <= 80; ++column) {
      bool isRed = false;
      for (auto [from, length] : red) isRed = isRed || (column >= from && column < from + length);
      EXPECT_EQ(attrAt(s, column, row), attrOf(isRed ? 4 : 0, 7)) << column << "," << row;
    }
  };
  expectPieces(1, red1);
  expectPieces(2, red2);
  // With no prompt open, the bar in rows 21 to 23 shows the frame's own pattern and colours.
  for (int row = 21; row <= 23; ++row) {
    EXPECT_EQ(rowText(s, row, 3, 37), std::string(35, '\xB0'));
    EXPECT_EQ(attrAt(s, 3, row), attrOf(14, 1));
  }
  EXPECT_EQ(s.textAttr(), attrOf(15, 1));
}

TEST_F(RosterEditorTest, BrowsingWrapsAtBothEnds) {
  const std::string home = ext(kKeyHome), end = ext(kKeyEnd);
  struct Case {
    std::string keys;
    const char* member;
  };
  // With four records, "--" goes from 1 to 4 to 3, and "++" followed by Home comes back from 3 to
  // 1.
  for (const Case& c : {Case{"", "1"}, Case{"+", "2"}, Case{"+++", "4"}, Case{"++++", "1"}, Case{"-", "4"},
                        Case{"--", "3"}, Case{"-+", "1"}, Case{end, "4"}, Case{end + "+", "1"},
                        Case{"++" + home, "1"}, Case{home + "-", "4"}, Case{end + "-" + end, "4"}}) {
    EXPECT_EQ(run(c.keys), kBreakExit);
    EXPECT_EQ(shown(), c.member) << c.keys;
  }
}

TEST_F(RosterEditorTest, OtherKeysAndExtendedKeysDoNothing) {
  // Down arrow (80) is 'P', page down (81) 'Q', F10 (68) 'D' as plain keys.
  const std::string keys = ext(kKeyDown) + ext(kKeyPageDown) + ext(68) + ext(69) + ext(70) + ext(65) +
                           ext(kKeyUp) + "x\r " + ext(kKeyPageUp);
  const std::vector<uint8_t> before = rosterBytes();
  EXPECT_EQ(run(keys), kBreakExit);
  EXPECT_EQ(shown(), "1");
  EXPECT_TRUE(fake->printer.jobs.empty());
  EXPECT_TRUE(fake->speaker.sequences.empty());
  // Without this check, keys that were never read would pass for keys that do nothing.
  EXPECT_EQ(fake->keyboard.remaining(), 0u);
  EXPECT_EQ(rosterBytes(), before);
  EXPECT_FALSE(board.dir.exists("members.bak"));
}

TEST_F(RosterEditorTest, QuitAndEscapeEndOnAClearedScreen) {
  for (const std::string keys : {"Q", "q", "\x1b", "+Q"}) {
    EXPECT_EQ(run(keys), 0) << keys;
    ASSERT_FALSE(fake->sink.beforeClears.empty());
    // The screen just before the last clear must still be the editor's, which shows that the clear
    // came on leaving and not before drawing.
    EXPECT_EQ(rowText(fake->sink.beforeClears.back(), 1, 1, 7), " Delete");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(testing::rowTrimmed(screen(), row), "");
    EXPECT_EQ(attrAt(screen(), 1, 1), attrOf(15, 0));
  }
}

TEST_F(RosterEditorTest, FindTakesTheFirstWholeNameInAnyCase) {
  struct Case {
    std::string keys;
    const char* member;
  };
  // "+++" starts the search on member 4, yet it must find 1 and not 3, so searching begins at the
  // first record. The name typed with "!!!" is cut to 30 characters and matches member 4, from
  // where "-" gives 3; a failed search would show 1, and "-" would then give 4.
  for (const Case& c :
       {Case{"Fannabelle leighton-smythe jr.\r", "1"}, Case{"+++FANNABELLE LEIGHTON-SMYTHE JR.\r", "1"},
        Case{"fcyrus dee of springfield ohio!\r", "4"}, Case{"fcyrus dee of springfield ohio!!!\r-", "3"},
        Case{"Fbob ray\r+", "3"}, Case{"FBob Ray\rE7\r", "2"}}) {
    EXPECT_EQ(run(c.keys), kBreakExit) << c.keys;
    EXPECT_EQ(shown(), c.member) << c.keys;
    // Silence proves the match, since a failed search also ends on member 1 but sounds its tones.
    EXPECT_TRUE(fake->speaker.sequences.empty()) << c.keys;
    EXPECT_TRUE(screen().fullWindow());
  }
  // The last case typed E7 after finding Bob Ray, so the change must have reached the file at
  // index 1.
  EXPECT_EQ(board.readRoster()[1].daysLeft(), 7);
}

TEST_F(RosterEditorTest, FindWithoutMatchSaysNotFoundAndShowsMemberOne) {
  // Near misses: the beginning of a name, a name with more after it, nothing at all, and a leading
  // blank, which is not trimmed. The "x" is the 30th character of its input, so it is not cut off
  // and spoils the match.
  for (const std::string keys :
       {"+Fcyrus dee\r", "+++Fbob ray jr\r", "F\r", "F bob ray\r", "Fannabelle leighton-smythe jr.x\r"}) {
    std::unique_ptr<SnapshotSpeaker> speaker = snapshotSpeaker();
    EXPECT_EQ(runWith(*speaker, keys), kBreakExit) << keys;
    EXPECT_EQ(shown(), "1") << keys;
    ASSERT_EQ(speaker->sequences.size(), 1u);
    EXPECT_EQ(
        speaker->sequences[0],
        (std::vector<Tone>{{2000, 10}, {1600, 10}, {1200, 10}, {800, 10}, {400, 10}, {300, 10}, {200, 10}}));
    EXPECT_EQ(fake->clock.pauses, std::vector<int>{1000});
    // The message is checked on the snapshot taken while the tones sounded; when the run ends, the
    // editor has moved on to member 1.
    const Screen& at = speaker->screens[0];
    EXPECT_EQ(rowText(at, 21, 5, 35), std::string(31, ' '));
    EXPECT_EQ(rowText(at, 22, 5, 35), pad("          Not Found ", 31));
    EXPECT_EQ(rowText(at, 23, 5, 35), std::string(31, ' '));
    // Ten blanks from column 5 put the "N" of the message in column 15.
    EXPECT_EQ(attrAt(at, 15, 22), attrOf(142, 1));
    EXPECT_EQ(testing::backgroundAt(at, 5, 23), 1);
    EXPECT_EQ(rowText(at, 22, 3, 4), "\xB0\xB0");
    EXPECT_TRUE(at.fullWindow());
  }
}

TEST_F(RosterEditorTest, PromptsStandInTheirWindow) {
  struct Case {
    std::string keys;
    std::string row21, row22;
    int inputColumn;  // where the typed text starts on row 22, or 0
    uint8_t textAttr;
  };
  // The keys run out inside each prompt, so it stays on the screen. For "Fann" the window starts
  // at column 5, two blanks and "?" take 5 to 7, and the typed "ann" begins at 8.
  for (const Case& c : {Case{"Fann", "        Which Member ", "  ?ann", 8, attrOf(15, 1)},
                        Case{"E12", "         Enter Days Left: ", "         ? 12", 16, attrOf(14, 1)},
                        Case{"D", "     Delete this Record? ", "     Y/N ?: ", 0, attrOf(15, 1)}}) {
    EXPECT_EQ(run(c.keys), kBreakExit);
    const Screen& s = screen();
    EXPECT_EQ(rowText(s, 21, 5, 35), pad(c.row21, 31)) << c.keys;
    EXPECT_EQ(rowText(s, 22, 5, 35), pad(c.row22, 31)) << c.keys;
    EXPECT_EQ(rowText(s, 23, 5, 35), std::string(31, ' ')) << c.keys;
    EXPECT_EQ(attrAt(s, 5 + static_cast<int>(c.row21.find_first_not_of(' ')), 21), c.textAttr) << c.keys;
    if (c.inputColumn != 0) {
      EXPECT_EQ(attrAt(s, c.inputColumn, 22), attrOf(11, 1)) << c.keys;
    }
    EXPECT_EQ(testing::backgroundAt(s, 35, 23), 1);
    // The prompt bar around the window stays.
    EXPECT_EQ(rowText(s, 21, 3, 4) + rowText(s, 23, 36, 37), std::string(4, '\xB0')) << c.keys;
  }
}

TEST_F(RosterEditorTest, EditSetsDaysLeftOfTheMemberOnShow) {
  struct Case {
    std::string keys;
    int member;  // index edited
    int days;
  };
  // In the third case the empty line and the blanks before the number are skipped, the blank after
  // 32767 ends it and the rest of the line is dropped. In "+AE7" printing the whole roster must
  // leave member 2 on show, so that the edit goes to index 1.
  for (const Case& c : {Case{"+E0\r", 1, 0}, Case{"+E-5\r", 1, -5}, Case{"e\r  32767 more\r", 0, 32767},
                        Case{"+AE7\r", 1, 7}, Case{"A+e-1\r", 1, -1}}) {
    // Undoes the edit of the case before, because the other records are compared with the original
    // roster.
    board.writeRoster(roster);
    EXPECT_EQ(run(c.keys), kBreakExit) << c.keys;
    std::vector<MemberRecord> after = board.readRoster();
    MemberRecord expected = roster[c.member];
    expected.setDaysLeft(static_cast<int16_t>(c.days));
    // Compares whole records byte for byte, so an edit that touched another field or another
    // member would fail.
    for (size_t i = 0; i < roster.size(); ++i)
      EXPECT_TRUE(
          std::ranges::equal(after[i].bytes(), (i == size_t(c.member) ? expected : roster[i]).bytes()))
          << c.keys << " record " << i;
    EXPECT_EQ(shown(), std::to_string(c.member + 1));
    EXPECT_EQ(rowText(screen(), 13, 52, 63), pad(std::to_string(c.days), 12)) << c.keys;
    EXPECT_TRUE(screen().fullWindow());
  }
}

TEST_F(RosterEditorTest, EditWithoutANumberEndsWithError106AndKeepsTheRecord) {
  const std::vector<uint8_t> before = rosterBytes();
  // Letters instead of a number, a letter directly after the digits, and a number too large for
  // the 16-bit field. The file is not written anew between these runs, so one bad write would also
  // show in the later ones.
  for (const std::string keys : {"+Eabc\r", "E12x\r", "E99999\r"}) {
    EXPECT_EQ(run(keys), kInvalidNumericFormat) << keys;
    ASSERT_EQ(fake->sink.errorLines.size(), 1u);
    EXPECT_EQ(fake->sink.errorLines[0], "Runtime error 106 at read days left.");
    EXPECT_EQ(rosterBytes(), before);
  }
}

TEST_F(RosterEditorTest, DeleteAnsweredNoKeepsEverything) {
  const std::vector<uint8_t> before = rosterBytes();
  // While the question is open, "x" and "q" are ignored, and so is an extended key whose code
  // equals "Y"; a mix-up of the two would delete member 2. "N" then closes the question.
  EXPECT_EQ(run("+Dxq" + ext('Y') + "N"), kBreakExit);
  EXPECT_EQ(rosterBytes(), before);
  EXPECT_FALSE(board.dir.exists("members.bak"));
  EXPECT_EQ(shown(), "2");
  EXPECT_EQ(fake->speaker.sequences,
            (std::vector<std::vector<Tone>>{{{1000, 40}, {1200, 40}, {1600, 40}, {2000, 40}}}));
  EXPECT_EQ(rowText(screen(), 22, 3, 37), std::string(35, '\xB0'));
}

TEST_F(RosterEditorTest, DeleteAnsweredYesRemovesEveryMemberOfTheName) {
  struct Case {
    std::string keys;
    std::vector<std::string> left;
  };
  // "Dy" on record 1 also removes record 3, whose name differs only in letter case, and "--DY"
  // does the same starting from record 3. In "DyDy" Bob Ray has become member 1 after the first
  // removal and goes with the second.
  for (const Case& c : {Case{"Dy", {"Bob Ray", "Cyrus Dee of Springfield Ohio!"}},
                        Case{"--DY", {"Bob Ray", "Cyrus Dee of Springfield Ohio!"}},
                        Case{"+DY",
                             {"Annabelle Leighton-Smythe Jr.", "ANNABELLE LEIGHTON-SMYTHE JR.",
                              "Cyrus Dee of Springfield Ohio!"}},
                        Case{"DyDy", {"Cyrus Dee of Springfield Ohio!"}}}) {
    board.writeRoster(roster);
    EXPECT_EQ(run(c.keys), kBreakExit) << c.keys;
    EXPECT_EQ(rosterNames(), c.left) << c.keys;
    EXPECT_EQ(shown(), "1") << c.keys;
    EXPECT_EQ(rowText(screen(), 11, 37, 73), pad(c.left[0], 37)) << c.keys;
  }
  // Left by the last case: the backup is the roster before the second removal, which held Bob Ray
  // and Cyrus.
  EXPECT_EQ(board.readRoster("members.bak").size(), 2u);
  std::string log = board.dir.read("vossik.log");
  EXPECT_NE(
      log.find("/3 removed member 1, user 11 Annabelle Leighton-Smythe Jr. from the roster: deleted in the "
               "editor\n"),
      std::string::npos);
}

TEST_F(RosterEditorTest, DeletingTheLastMemberEndsWithTheEmptyRosterMessage) {
  board.writeRoster({shortMember()});
  // Exit code 0 instead of kBreakExit shows that the program ended by itself and did not wait for
  // another key.
  EXPECT_EQ(run("Dy"), 0);
  EXPECT_TRUE(board.readRoster().empty());
  const Screen& s = screen();
  EXPECT_EQ(rowText(s, 10, 25, 53), "Sorry, Member Roster is Empty");
  EXPECT_EQ(attrAt(s, 25, 10), attrOf(15, 0));
  for (int row = 1; row <= 25; ++row)
    if (row != 10) {
      EXPECT_EQ(testing::rowTrimmed(s, row), "") << row;
    }
  EXPECT_EQ(s.cursorRow(), 12);
}

TEST_F(RosterEditorTest, PrintCommandsStayInTheKeyWait) {
  // Prints member 2, then member 4 after End, then everybody. The final "+" wraps from 4 to 1,
  // which shows that "A" left member 4 on show.
  EXPECT_EQ(run("+P" + ext(kKeyEnd) + "pA+"), kBreakExit);
  EXPECT_EQ(shown(), "1");
  std::string all;
  for (size_t i = 0; i < roster.size(); ++i) all += memberPrintout(roster[i], static_cast<int64_t>(i) + 1);
  EXPECT_EQ(fake->printer.jobs,
            (std::vector<std::string>{memberPrintout(roster[1], 2), memberPrintout(roster[3], 4), all}));

  EXPECT_EQ(run("+AP"), kBreakExit);
  EXPECT_EQ(fake->printer.jobs.back(), memberPrintout(roster[1], 2));
  EXPECT_EQ(screen().cursorColumn(), 1);
  EXPECT_EQ(screen().cursorRow(), 1);
}

TEST_F(RosterEditorTest, PrinterFailureEndsTheRun) {
  for (const std::string keys : {"P", "A"}) {
    // Built here rather than through run(), because the printer must be told to fail before the
    // program starts.
    auto f = std::make_unique<FakePlatform>(board.root());
    f->printer.failWith = kDiskWriteError;
    f->keyboard.type(keys);
    EXPECT_EQ(runProgram(f->platform, "/3"), kDiskWriteError);
    ASSERT_EQ(f->sink.errorLines.size(), 1u);
    EXPECT_EQ(f->sink.errorLines[0], "Runtime error 101 at write printer.");
  }
}

}  // namespace
}  // namespace vossik
