/*
 * Checks how ratios.cfg is turned into RatioSettings and which files stop the run. The file tables
 * write their bytes to a fresh temporary directory, have readRatioSettings read them and compare
 * the fields or the RunError thrown. Lines count by position, not by label: security limits, mode,
 * five numbers, kind and the verify switch. The mode also decides which numbers serve as divisors
 * and so may not be zero, which ties the table of modes to the table of errors.
 */
#include "board/ratio_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/run_error.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::TempDir;

// The ten lines of a ratios.cfg with CR LF ends.
std::string lines(const std::vector<std::string>& text) {
  std::string file;
  for (const std::string& line : text) file += line + "\r\n";
  return file;
}

const std::vector<std::string> kUsual = {"Low: 10", "High:100", "Mode:B", "RCPM:10",    "LCPM:30",
                                         "RFR: 5",  "LFR: 20",  "Adj: 2", "Kind:FILES", "VERIFY"};

// The line number counts from 1, as in the places of the run errors, and must lie between 1 and
// 10. Changing a copy leaves kUsual as it is for the other cases.
std::vector<std::string> usualWith(size_t line, const std::string& text) {
  std::vector<std::string> file = kUsual;
  file[line - 1] = text;
  return file;
}

// The tables fill this by position, in the order of the file's lines, so moving a field changes
// the meaning of every row. The mode is an int so that a row can also give a byte that is no
// letter, such as 13 or 26.
struct Expected {
  int lowest, highest, mode, raiseCalls, lowerCalls, raiseFiles, lowerFiles, adjust;
  std::string kind;
  bool verify;
};

struct Case {
  const char* label;
  std::string file;
  Expected expected;
};

// Labels are skipped by count. In "  .!-200" the minus is the fifth label character and the number
// is 200, while after five blanks the minus of "-3" belongs to the number. For the same reason
// "Mode: B" has a blank as its mode.
TEST(ReadRatioSettings, ReadsEachLineByPosition) {
  const std::vector<Case> cases = {
      {"usual file", lines(kUsual), {10, 100, 'B', 10, 30, 5, 20, 2, "FILES", true}},
      {"labels of any five characters, blanks before numbers",
       lines({"12345   7", "  .!-200", "#$%&'F", "     -3", "\t\t\t\t\t4", "a b c5", "-----6", "Adj:  1",
              "?????KBYTES", "verify"}),
       {7, 200, 'F', -3, 4, 5, 6, 1, "KBYTES", true}},
      {"a blank after the mode label is the mode",
       lines(usualWith(3, "Mode: B")),
       {10, 100, ' ', 10, 30, 5, 20, 2, "FILES", true}},
      {"lower-case mode and kind",
       lines(usualWith(9, "Kind:kbytes")),
       {10, 100, 'B', 10, 30, 5, 20, 2, "KBYTES", true}},
      {"lower-case b", lines(usualWith(3, "Mode:b")), {10, 100, 'B', 10, 30, 5, 20, 2, "FILES", true}},
      {"a blank before KBYTES makes it FILES",
       lines(usualWith(9, "Kind: KBYTES")),
       {10, 100, 'B', 10, 30, 5, 20, 2, "FILES", true}},
      {"an unknown kind is FILES",
       lines(usualWith(9, "Kind:Bytes")),
       {10, 100, 'B', 10, 30, 5, 20, 2, "FILES", true}},
      {"a kind longer than 12 characters is cut, and line 10 still read",
       lines(usualWith(9, "Kind:KBYTESKBYTESKBYTES")),
       {10, 100, 'B', 10, 30, 5, 20, 2, "FILES", true}},
      {"VERIFY with a trailing blank is off",
       lines(usualWith(10, "VERIFY ")),
       {10, 100, 'B', 10, 30, 5, 20, 2, "FILES", false}},
      {"an empty line 10 is off", lines(usualWith(10, "")), {10, 100, 'B', 10, 30, 5, 20, 2, "FILES", false}},
      {"a mode line of the label alone gives CR and keeps line 4",
       lines(usualWith(3, "Mode:")),
       {10, 100, 13, 10, 30, 5, 20, 2, "FILES", true}},
      {"a file ending after line 2",
       lines({"Low: 10", "High:100"}),
       {10, 100, 26, 0, 0, 0, 0, 0, "FILES", false}},
      {"an empty file", "", {0, 0, 26, 0, 0, 0, 0, 0, "FILES", false}},
      {"a Ctrl-Z ends the file",
       lines({"Low: 10", "High:100"}) + "\x1aMode:B\r\n",
       {10, 100, 26, 0, 0, 0, 0, 0, "FILES", false}},
      {"negative divisors are taken as given",
       lines(usualWith(6, "RFR: -5")),
       {10, 100, 'B', 10, 30, -5, 20, 2, "FILES", true}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("ratios.cfg", c.file);
    auto files = makePosixFiles(dir.path());
    // A RunError is not caught here, so it fails the test and the cases after it do not run.
    RatioSettings s = readRatioSettings(*files);
    const Expected& e = c.expected;
    EXPECT_EQ(s.lowestSecurity, e.lowest) << c.label;
    EXPECT_EQ(s.highestSecurity, e.highest) << c.label;
    EXPECT_EQ(s.checkMode, e.mode) << c.label;
    EXPECT_EQ(s.raiseCallsPerMessage, e.raiseCalls) << c.label;
    EXPECT_EQ(s.lowerCallsPerMessage, e.lowerCalls) << c.label;
    EXPECT_EQ(s.raiseFileRatio, e.raiseFiles) << c.label;
    EXPECT_EQ(s.lowerFileRatio, e.lowerFiles) << c.label;
    EXPECT_EQ(s.adjustAmount, e.adjust) << c.label;
    // Exactly KBYTES, in any letter case, gives KBYTES, and other text gives FILES. The text is
    // cut to 12 characters first: KBYTES written three times becomes KBYTES twice, which is no
    // match.
    EXPECT_EQ(s.ratioKind, e.kind) << c.label;
    // VERIFY must be the whole line, in either letter case; a single blank behind it turns the
    // switch off.
    EXPECT_EQ(s.verifyActivity, e.verify) << c.label;
  }
}

// Mode F asks for both file tests whatever the kind, while B takes the message test and just the
// file test that the kind names. A blank, or the 26 left by a short file, asks for none of them.
TEST(ReadRatioSettings, TestsOfEachMode) {
  struct ModeCase {
    uint8_t mode;
    const char* kind;
    bool messages, fileCount, kilobytes;
  };
  for (const ModeCase& c : std::vector<ModeCase>{{'M', "FILES", true, false, false},
                                                 {'F', "FILES", false, true, true},
                                                 {'F', "KBYTES", false, true, true},
                                                 {'B', "FILES", true, true, false},
                                                 {'B', "KBYTES", true, false, true},
                                                 {' ', "FILES", false, false, false},
                                                 {26, "KBYTES", false, false, false}}) {
    // The two fields are set directly, without a file, so the divisor checks made while reading do
    // not come into it.
    RatioSettings s;
    s.checkMode = c.mode;
    s.ratioKind = c.kind;
    EXPECT_EQ(s.messageTest(), c.messages) << c.mode << c.kind;
    EXPECT_EQ(s.fileCountTest(), c.fileCount) << c.mode << c.kind;
    EXPECT_EQ(s.kilobyteTest(), c.kilobytes) << c.mode << c.kind;
  }
}

// Code 106 goes with a line whose number cannot be read, 200 with a zero where the mode needs a
// divisor. Such a zero is reported by the reading itself, before a ratio is worked out with it.
TEST(ReadRatioSettings, RunErrors) {
  struct ErrorCase {
    const char* label;
    std::string file;
    int code;  // 0: read without error
    // Names the step and the line it failed on; not looked at in rows with code 0.
    const char* place;
  };
  const std::vector<ErrorCase> cases = {
      {"a number line shorter than its label takes the next line", lines(usualWith(1, "Lo")), 106,
       "read ratios.cfg line 2"},
      {"punctuation glued to a number", lines(usualWith(5, "LCPM:30,")), 106, "read ratios.cfg line 5"},
      {"a number beyond 16 bits", lines(usualWith(8, "Adj: 40000")), 106, "read ratios.cfg line 8"},
      {"mode B, zero raise calls per message", lines(usualWith(4, "RCPM:0")), 200,
       "divide by ratios.cfg line 4"},
      {"mode B, zero lower file ratio", lines(usualWith(7, "LFR: 0")), 200, "divide by ratios.cfg line 7"},
      {"mode F, zero raise file ratio",
       lines({"Low: 10", "High:100", "Mode:f", "RCPM:0", "LCPM:0", "RFR: 0", "LFR: 20"}), 200,
       "divide by ratios.cfg line 6"},
      {"mode F does not divide by the message ratios",
       lines({"Low: 10", "High:100", "Mode:F", "RCPM:0", "LCPM:0", "RFR: 5", "LFR: 20"}), 0, ""},
      {"mode M does not divide by the file ratios",
       lines({"Low: 10", "High:100", "Mode:M", "RCPM:10", "LCPM:30", "RFR: 0", "LFR: 0"}), 0, ""},
      {"mode M with a file that ends before line 5", lines({"Low: 10", "High:100", "Mode:M", "RCPM:10"}), 200,
       "divide by ratios.cfg line 5"},
      {"no test: zeros are never divided by", lines({"Low: 10", "High:100", "Mode:X"}), 0, ""},
  };
  for (const ErrorCase& c : cases) {
    TempDir dir;
    dir.write("ratios.cfg", c.file);
    auto files = makePosixFiles(dir.path());
    try {
      readRatioSettings(*files);
      // Right for rows with code 0. Should such a row throw after all, the comparison of codes in
      // the handler fails instead.
      EXPECT_EQ(c.code, 0) << c.label << ": no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.code) << c.label;
      EXPECT_EQ(e.place(), c.place) << c.label;
    }
  }
}

// Unlike an empty file, which is read as zeros and defaults, a missing one stops the run.
TEST(ReadRatioSettings, MissingFileIsFileNotFound) {
  TempDir dir;
  auto files = makePosixFiles(dir.path());
  try {
    readRatioSettings(*files);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
    EXPECT_EQ(e.place(), "open ratios.cfg");
  }
}

}  // namespace
}  // namespace vossik
