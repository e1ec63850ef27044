/*
 * Pins down the four notice templates of the member set and of the ratio set, both as built in and
 * as read from files. Expected lines are put together from raw bytes by small helpers, then
 * compared with what loadNoticeTemplates gives for a fresh temporary directory. Slots 1 and 3 hold
 * the ANSI forms, 2 and 4 the plain ones, and a file found in the directory takes over its slot.
 * The last test goes one level down and feeds readTemplateFile one small file per case, where the
 * rules for line ends, # and length limits are written down.
 */
#include "board/notice_templates.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "util/program_logo.h"
#include "util/text.h"

namespace vossik {
namespace {

using testing::FailingFiles;
using testing::FileCall;
using testing::TempDir;
using Lines = std::vector<std::string>;

// Eighteen characters long, which the length cases further down count on: 78 letters, this date
// and one more character make 97, past the plain limit of 79.
const std::string kDate = "TUESDAY 12-22-2026";
const std::string kTime = "9:30 AM";
// VOSSIK_VERSION is a string literal that the compiler joins to its neighbours, so the expected
// title follows the program's version without an edit here.
const std::string kTitle = "Vossik v" VOSSIK_VERSION "  Membership and Ratio Manager";
// The trailing blank in "7 " is why the expected text reads "in: 7  days" with two blanks, one
// from the value and one from the sentence. "2" has none and gives "2 Days".
const TemplateValues kValues{kDate, kTime, "7 ", "2"};

// The expected lines are written out here piece by piece: "ESC" stands for
// the escape character, sp(n) for n blanks and line(n) for n double rules.
std::string e(std::string text) {
  // Each replacement turns three characters into one, so the search goes on at at + 1, just behind
  // the new escape character: "ESC[2J" comes out four characters long. The three capitals are
  // replaced wherever they stand, so the wording of a line passed through here must not contain
  // them.
  for (size_t at = text.find("ESC"); at != std::string::npos; at = text.find("ESC", at + 1))
    text.replace(at, 3, "\x1b");
  return text;
}
std::string sp(size_t n) {
  return std::string(n, ' ');
}
std::string line(size_t n) {
  // One byte per rule character, so line(80) adds exactly 80 to the length of an entry.
  return std::string(n, '\xcd');
}
std::string codes(std::initializer_list<int> list) {
  std::string text;
  // The values go up to 217, beyond a signed char, so they come in as int and are cast: 210
  // becomes the byte 0xD2. Listed in braces as char they would be a narrowing error where char is
  // signed.
  for (int c : list) text.push_back(static_cast<char>(c));
  return text;
}

// The rows carry no padding at the end: the third is 38 bytes long, the first two 39. Entries are
// compared byte for byte, so a blank added here to even them out would fail the tests.
const std::string kRem1 =
    codes({210, 196, 196, 191, 32, 210, 196, 196, 191, 32, 214, 196, 210, 196, 191, 32,  196, 210, 196, 32,
           214, 196, 196, 191, 32, 210, 196, 196, 191, 32, 210, 196, 196, 191, 32,  210, 196, 196, 191});
const std::string kRem2 =
    codes({199, 196, 194, 217, 32, 199, 196, 32, 32,  32, 186, 32,  186, 32, 179, 32,  32,  186, 32, 32,
           186, 32,  32,  179, 32, 186, 32,  32, 179, 32, 199, 196, 32,  32, 32,  199, 196, 194, 217});
const std::string kRem3 =
    codes({208, 32,  193, 32, 32,  208, 196, 196, 217, 32,  208, 32,  208, 32,  193, 32, 196, 208, 196,
           32,  208, 32,  32, 193, 32,  208, 196, 196, 217, 32,  208, 196, 196, 217, 32, 208, 32,  193});
// These rows are 29, 27 and 29 bytes long, again without padding.
const std::string kNot1 = codes({214, 196, 196, 191, 32, 214, 196, 196, 191, 32, 214, 196, 210, 196, 191,
                                 32,  196, 210, 196, 32, 214, 196, 196, 191, 32, 210, 196, 196, 191});
const std::string kNot2 = codes({186, 32, 32, 179, 32, 186, 32,  32, 179, 32, 32, 32,  186, 32,
                                 32,  32, 32, 186, 32, 32,  186, 32, 32,  32, 32, 199, 196});
const std::string kNot3 = codes({208, 32,  32,  193, 32, 211, 196, 196, 217, 32, 32,  32,  208, 32, 32,
                                 32,  196, 208, 196, 32, 211, 196, 196, 217, 32, 208, 196, 196, 217});

// Where an entry ends in ESC[s and the next begins with ESC[u, the cursor is saved and put back,
// so one screen row can be spread over two entries in spite of the line end between them. The
// closing rule is drawn that way, 59 characters and then 10, to match the 69 of the first rule;
// the blank row under the date is 18 and 51.
const Lines kUsersAns = {
    e("ESC[40mESC[0;1m@BREAKOFF@@MOREOFF@@CLS@ESC[2J"),
    e("ESC[0;33mESC[1;1HESC[23C") + kRem1 + e("ESC[2;1HESC[23C") + kRem2 + e("ESC[3;1HESC[23C") + kRem3 +
        e("ESC[4;1HESC[25CESC[1;36m") + kTitle + e("ESC[5;1HESC[28CESC[s"),
    e("ESC[6;1HESC[7;1HESC[5CESC[0;1;34m") + line(69) + e("ESC[8;1HESC[5C") + "   Date: " + kDate + "   " +
        kTime + e("ESC[9;1HESC[5C") + sp(18) + e("ESC[40mESC[s"),
    e("ESC[uESC[40m") + sp(51) + e("ESC[10;1HESC[5C") +
        e("   Hello ESC[37m@FIRST@, ESC[33mThank you for your Support of this BBS.  Its       "
          "ESC[11;1HESC[5C") +
        "   Participating Members Like yourself that make a BBS a Success.    " +
        e("ESC[12;1HESC[5C ESC[40mESC[s"),
    e("ESC[uESC[40m  At this time, Your Donation/Membership to the BBS is about to     ESC[13;1HESC[5C") +
        "   expire in: 7  days.  We Hope you have enjoyed your          " + e("ESC[14;1HESC[5C") +
        "   Participation and Membership on the board." + sp(24) + e("ESC[40m"),
    e("ESC[15;1HESC[5CESC[40m   Please Support the BBS, and Renew your Membership.  If you have   ") +
        e("ESC[16;1HESC[5C   any questions in regard to Membership, Please leave a comment     ") +
        e("ESC[17;1HESC[5C   for the Sysop, and He/She will get back to you. "),
    e("ESC[19;1HESC[0;1;31mESC[5C") + sp(22) + "Again, Thank you for Your Support" + sp(13),
    e(" ESC[20;1HESC[0;1;34mESC[5C") + line(59) + e("ESC[40mESC[s"),
    e("ESC[uESC[40m") + line(10) + e("ESC[21;1HESC[22;1HESC[37;40m@MOREON@@MORE@ESC[0mESC[255D"),
};

// The same notice laid out with blanks where the ANSI form moves the cursor. Names between @ signs
// are expected unreplaced, while date, time and day count are filled in. Later tests recognise
// this default by its 23 entries, and the day count sits at index 13.
const Lines kUsersBbs = {
    "@BREAKOFF@@MOREOFF@@CLS@",
    sp(23) + kRem1,
    sp(23) + kRem2,
    sp(23) + kRem3,
    sp(25) + kTitle,
    "",
    sp(7) + line(67),
    "         Date: " + kDate + "  (" + kTime + ")",
    sp(74),
    "         Hello @FIRST@",
    "         Thank you for your Support of this BBS.  Its      ",
    "         Participating Members Like yourself that make a BBS a Success.   ",
    "         At this time, Your Donation/Membership to the BBS is about to    ",
    "         expire in: 7  days.  We Hope you have enjoyed your        ",
    "         Participation and Membership on the board." + sp(23),
    "         Please Support the BBS, and Renew your Membership.  If you have  ",
    "         any questions in regard to Membership, Please leave a comment    ",
    "         for the Sysop, and He/She will get back to you." + sp(18),
    sp(74),
    sp(28) + "Again, Thank you for Your Support" + sp(13),
    sp(7) + line(67),
    "",
    "@MOREON@@MORE@",
};

// The word "and" is split over two entries: one ends in "an" and ESC[s, the next starts with ESC[u
// and the letter d, which is text and not part of the sequence. The closing rule is split as well,
// 42 and 38 making 80. The compiler joins adjacent literals before e() runs, so a source break
// inside a sequence, as between "ESC[" and "16C", changes nothing.
const Lines kWarnAns = {
    e("ESC[40m@CLS@ESC[0;1m@MOREOFF@@BREAKOFF@ESC[2JESC[24CESC[31m") + kNot1 + e("ESC[2;1HESC[24C") + kNot2 +
        e("ESC[3;1HESC[24C") + kNot3 + e("ESC[4;1HESC[21CESC[32m") + kTitle + e("ESC[5;1HESC[6;1H"),
    e("ESC[34m") + line(80) + e("ESC[16CESC[37mDate:") + kDate + "   " + kTime,
    e("ESC[10;1HESC[16CESC[33mHello there @FIRST@ESC[11;1HESC[16CESC[36mThis is a last minute reminder that "
      "your "
      "MembershipESC[12;1HESC[16Cin the BBS is about to expire in: ESC[s"),
    e("ESC[uESC[33m2 Days.ESC[13;1H"),
    e("ESC[13;1HESC[16CESC[36mWe Here at: ESC[32m@BOARDNAME@ESC[14;1HESC[16CESC[36mHope you have enjoyed "
      "your "
      "participation on theESC[15;1HESC[16CBBS.  And Remember, We NEED your support, "
      "toESC[16;1HESC[16Ccontinue to "
      "offer the services we currentlyESC[17;1HESC[16Coffer, anESC[s"),
    e("ESC[ud to add additional services,ESC[18;1HESC[16Cfeatures and doors.  So Please, take the "
      "timeESC[19;1HESC["
      "16Cto Renew your Donation/Membership Today.ESC[20;1HESC[21;1HESC[22CESC[31mAgain, Thank you for your "
      "SupportESC[22;1HESC[34m") +
        line(42) + e("ESC[s"),
    e("ESC[u") + line(38) + e("ESC[37m@MOREON@@MORE@ESC[0mESC[255D"),
};

// A function, since the program's logo rows are made during static
// initialisation in another file.
Lines ratioUpAns() {
  // The first logo row starts at an indent of 22, the other two at 24. The plain form in slot 2
  // gives the first row the same indent in blanks.
  return {
      e("ESC[0;1m@MOREOFF@@BREAKOFF@@CLS@"),
      "",
      e("ESC[22CESC[36m") + kLogoRow1,
      e("ESC[24C") + kLogoRow2,
      e("ESC[24C") + kLogoRow3,
      "",
      e("ESC[35m") + line(80) + e("ESC[18CESC[33mDate: ") + kDate + "   " + kTime,
      "",
      e("ESC[18CESC[32mCongratulations, @FIRST@,"),
      e("ESC[18CESC[31mYour Security Level has been Raised due to Your"),
      e("ESC[18CParticupation on the BBS. Your Security is Now: ESC[33m@SECURITY@."),
      e("ESC[18CESC[31mBy Keeping up this ratio, Your security will"),
      e("ESC[18Ccontinue to be raised until you have reached the"),
      e("ESC[18CTop Security Level Configured by the sysop."),
      e("ESC[18CBy Not Keeping up these Ratios, Your Security Level"),
      e("ESC[18Cwill drop until you reach the lowest security"),
      e("ESC[18CConfigured by the Sysop!"),
      e("ESC[35m") + line(80) + e("ESC[37m@MOREON@@MORE@"),
  };
}

// ratioSet picks the set: false for the member notices, true for the ratio ones. The file access
// object is gone once this returns, so the templates have to hold their text themselves.
NoticeTemplates loadFrom(const TempDir& dir, bool ratioSet, const TemplateValues& values = kValues) {
  auto files = makePosixFiles(dir.path());
  return loadNoticeTemplates(*files, values, ratioSet);
}

void expectLines(const Lines& got, const Lines& expected) {
  // ASSERT_EQ leaves with a plain return, so this helper must be void. The return ends the helper
  // and not the calling test, which goes on to its next check; it also keeps the loop from
  // indexing past a shorter list.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
}

TEST(NoticeTemplates, DefaultsWithoutTemplateFiles) {
  TempDir dir;
  NoticeTemplates member = loadFrom(dir, false);
  expectLines(member.slot(1), kUsersAns);
  expectLines(member.slot(2), kUsersBbs);
  expectLines(member.slot(3), kWarnAns);
  // This slot is sampled by index and not compared whole, so its size is asserted first; a shorter
  // slot would otherwise be read past its end.
  ASSERT_EQ(member.slot(4).size(), 23u);
  EXPECT_EQ(member.slot(4)[2], sp(24) + kNot2);
  EXPECT_EQ(member.slot(4)[7], sp(16) + "Date: " + kDate + "   " + kTime);
  // The plain form ends without a full stop, where the ANSI one reads "2 Days." in an entry of its
  // own.
  EXPECT_EQ(member.slot(4)[11], sp(16) + "in the BBS is about to expire in: 2 Days");
  EXPECT_EQ(member.slot(4)[21], line(80));

  NoticeTemplates ratio = loadFrom(dir, true);
  expectLines(ratio.slot(1), ratioUpAns());
  ASSERT_EQ(ratio.slot(2).size(), 20u);
  ASSERT_EQ(ratio.slot(3).size(), 17u);
  ASSERT_EQ(ratio.slot(4).size(), 20u);
  EXPECT_EQ(ratio.slot(2)[2], sp(22) + kLogoRow1);
  EXPECT_EQ(ratio.slot(2)[11], sp(18) + "Particupation on the BBS. Your Security is Now: @SECURITY@.");
  // Resets the colours and moves the cursor 255 columns left, which stops at the left edge, before
  // the same opening that slot 1 has.
  EXPECT_EQ(ratio.slot(3)[0], e("ESC[0mESC[255DESC[0;1m@MOREOFF@@BREAKOFF@@CLS@"));
  EXPECT_EQ(ratio.slot(3)[8], e("ESC[18CESC[31mYour Security Level has been Dropped Due to  Lack of"));
  EXPECT_EQ(ratio.slot(4)[9], sp(18) + "@FIRST@,");
  EXPECT_EQ(ratio.slot(4)[19], "@MOREON@@MORE@");
}

TEST(NoticeTemplates, DefaultLinesAreCutAt255Characters) {
  TempDir dir;
  TemplateValues values = kValues;
  // Long enough to push the line over the limit in both forms, whatever wording stands in front of
  // it.
  values.firstWarningDaysText = std::string(255, '9');
  NoticeTemplates member = loadFrom(dir, false, values);
  const std::string& ans = member.slot(1)[4];
  ASSERT_EQ(ans.size(), 255u);
  // The cut falls inside the nines, so the entry ends in them and the wording after the day count
  // is lost.
  EXPECT_EQ(ans.substr(ans.size() - 20), std::string(20, '9'));
  // Nine blanks and "expire in: " take 20 characters, which leaves room for 235 of the 255 nines.
  EXPECT_EQ(member.slot(2)[13], capLength(sp(9) + "expire in: " + values.firstWarningDaysText, 255));
}

TEST(NoticeTemplates, APresentFileReplacesItsDefaultWhole) {
  TempDir dir;
  // Five lines against the 20 of the built-in text: the remaining 15 must not be filled up from
  // the default.
  dir.write("ratioup.bbs", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  NoticeTemplates ratio = loadFrom(dir, true);
  EXPECT_EQ(ratio.slot(2), (Lines{"one", "two", "three", "four", "five"}));
  // The ANSI form has no file here and keeps its default, so the choice between file and default
  // is made slot by slot and not for a pair.
  EXPECT_EQ(ratio.slot(1), buildDefaultTemplate(kValues, true, 1));
  EXPECT_EQ(ratio.slot(4).size(), 20u);
  // The member set does not look at ratio files.
  EXPECT_EQ(loadFrom(dir, false).slot(2).size(), 23u);
}

// Matters on file systems that tell letter case apart, where opening a fixed lower-case name would
// miss both files.
TEST(NoticeTemplates, FileNamesMatchInAnyLetterCase) {
  TempDir dir;
  dir.write("USERS.ANS", "Hi #.\r\n");
  dir.write("Warn.Bbs", "bye\r\n");
  NoticeTemplates member = loadFrom(dir, false);
  // The full stop has to survive. The character behind a # is read along with it, to see whether
  // it is a second #, and is then kept as text.
  EXPECT_EQ(member.slot(1), (Lines{"Hi " + kDate + "."}));
  // Slots 2 and 3 have no file, and 23 and 7 entries are the sizes of their defaults.
  EXPECT_EQ(member.slot(2).size(), 23u);
  EXPECT_EQ(member.slot(3).size(), 7u);
  EXPECT_EQ(member.slot(4), (Lines{"bye"}));
}

TEST(NoticeTemplates, APresentFileThatCannotBeReadEndsTheRun) {
  TempDir dir;
  // The file has to exist: a missing one is replaced by the default, and no read would fail.
  dir.write("warn.ans", "x\r\n");
  FailingFiles files(makePosixFiles(dir.path()));
  files.failOn(FileCall::Read, "warn.ans", kAccessDenied);
  try {
    loadNoticeTemplates(files, kValues, false);
    // Reached when the load returns normally, which would mean that a failed read was taken for a
    // missing file.
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), kAccessDenied);
    EXPECT_EQ(error.place(), "read warn.ans");
  }
}

struct ReadCase {
  const char* label;
  // Holds NUL bytes too, which is why those cases give an explicit length: a string made from the
  // bare literal would stop at the first NUL. Literals with \x1a in front of a letter are split,
  // as b or c would be read as a further hex digit.
  std::string bytes;
  // Picks the length limit of an entry: 79 characters when true, 255 when false.
  bool plain;
  Lines expected;
};

// The character after a single # is taken as text even if it is a CR. In "a#", CR, LF, "b" the CR
// therefore does not end the line, and the entry is a, the date, CR, LF, b. In "###" the first two
// make date and time, and the third takes the CR in the same way.
TEST(NoticeTemplates, ReadingATemplateFile) {
  const std::string hundred = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('A' + i % 26));
    return text;
  }();
  // Thirty lines of 11 bytes, 330 in total. LF alone does not end a line for the reader, so the
  // text is one long line with its LFs kept, cut at the limit.
  std::string lfOnly;
  for (int i = 0; i < 30; ++i) lfOnly += "abcdefghi" + std::to_string(i % 10) + "\n";
  std::string thirty;
  Lines first25;
  for (int i = 1; i <= 30; ++i) {
    std::string text = "L" + std::to_string(i);
    thirty += text + "\r\n";
    // A template holds at most 25 entries; L26 to L30 are dropped without an error.
    if (i <= 25) first25.push_back(text);
  }
  // What ## turns into: date, three blanks and time. A single # gives the date alone.
  const std::string dateTime = kDate + "   " + kTime;
  // The first character of an entry is taken without a look at whether it is a line end. After "a"
  // the CR of an empty line thus opens the next entry, its LF follows, and the text runs on to the
  // next CR: one empty line gives CR LF b, two give an entry of CR LF and then b. The first entry
  // is read even from an empty file, where reading past the end yields 0x1A.
  const std::vector<ReadCase> cases = {
      {"hash and a full stop", "Sent #.\r\nok\r\n", false, {"Sent " + kDate + ".", "ok"}},
      {"two hashes", "##\r\n", false, {dateTime}},
      {"three hashes run into the line end", "###\r\nnext\r\n", false, {dateTime + kDate + "\r\nnext"}},
      {"hash at a line end joins the next line", "a#\r\nb\r\n", false, {"a" + kDate + "\r\nb"}},
      {"hash at the very end takes the end mark", "a#", false, {"a" + kDate + "\x1a"}},
      {"an empty line opens the next entry", "a\r\n\r\nb\r\n", false, {"a", "\r\nb"}},
      {"two empty lines", "a\r\n\r\n\r\nb\r\n", true, {"a", "\r\n", "b"}},
      {"a lone CR ends a line", "a\rb\r", false, {"a", "b"}},
      {"LF-only lines are one entry, cut at 255", lfOnly, false, {lfOnly.substr(0, 255)}},
      {"LF-only lines in a plain form, cut at 79", lfOnly, true, {lfOnly.substr(0, 79)}},
      {"a 100-character line whole in ANSI", hundred + "\r\nx\r\n", false, {hundred, "x"}},
      {"a 100-character line cut in plain", hundred + "\r\nx\r\n", true, {hundred.substr(0, 79), "x"}},
      {"a macro is one plain step",
       std::string(78, 'a') + "#xyz\r\n",
       true,
       {std::string(78, 'a') + kDate + "x"}},
      {"macros stop at 255 characters",
       std::string(250, 'a') + "##\r\n",
       false,
       {std::string(250, 'a') + kDate.substr(0, 5)}},
      {"Ctrl-Z ends the file",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       false,
       {"a", "b"}},
      {"Ctrl-Z at a line start",
       "a\r\n\x1a"
       "b\r\n",
       false,
       {"a"}},
      {"a NUL line ends the template", std::string("a\r\n\0\r\nb\r\n", 8), false, {"a"}},
      {"a NUL first line is a line", std::string("\0\r\nb\r\n", 6), false, {std::string(1, '\0'), "b"}},
      {"lines after the 25th are ignored", thirty, true, first25},
      {"an empty file", "", false, {"\x1a"}},
      {"an empty plain file", "", true, {"\x1a"}},
      {"no line end at the end", "a\r\nlast", false, {"a", "last"}},
  };
  // Length is checked between steps, and a macro is one step. After 78 letters there is room under
  // 79, so # still adds the whole date and the x read with it, and yz is dropped. The limit of 255
  // does cut inside a macro: 250 letters leave room for the first five characters of the date.
  for (const ReadCase& c : cases) {
    TempDir dir;
    dir.write("t.bbs", c.bytes);
    auto files = makePosixFiles(dir.path());
    // A cut drops the rest of its own line and not the line after it: of the 100 letters a plain
    // form keeps 79, and x still follows as the next entry.
    EXPECT_EQ(readTemplateFile(*files, "t.bbs", c.plain, kValues), c.expected) << c.label;
  }
}

}  // namespace
}  // namespace vossik
