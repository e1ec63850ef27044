/*
 * Judges the raw bytes and the split lines of the text files, adding findings with line numbers to
 * the Findings it is handed; it opens no file itself. runLines splits the bytes as the runs do,
 * and the checks for members.cfg and ratios.cfg take lines split that way. Both pass their
 * labelled numbers to checkLabelledLine. A number that cannot be parsed is an error, because a run
 * ends on it; a number that is missing is a warning, because it is then sought on the next line.
 */
#include "app/config_file_checks.h"

#include "board/ratio_settings.h"
#include "board/site_config.h"
#include "platform/decimal.h"
#include "platform/text_file.h"
#include "util/text.h"

namespace vossik {

namespace {

constexpr size_t kLabelLength = 5;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The first word of `text` after characters of code 32 or less, as the
// runs' number reading takes it.
std::string firstWord(const std::string& text) {
  // The cast matters where char is signed: a letter above 127 would be negative there and count as
  // a blank. "  12 days" gives "12"; a line of blanks gives "".
  size_t start = 0;
  while (start < text.size() && static_cast<uint8_t>(text[start]) <= ' ') ++start;
  size_t end = start;
  while (end < text.size() && static_cast<uint8_t>(text[end]) > ' ') ++end;
  return text.substr(start, end - start);
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// A line that must hold a whole number, as members.cfg lines 4 and 5 do.
void checkNumberLine(Findings& findings, const std::string& file, int line, const std::string& text,
                     const std::string& readers) {
  // Only the first word is judged, so "5 days" passes as 5, while "40000" is out of range and an
  // error.
  const std::string word = firstWord(text);
  if (word.empty()) {
    findings.warning(file, line,
                     "holds no number, so the number is sought on the next line and every later value "
                     "comes from the line after its own; write the number here");
  } else if (!parseDecimal16(word)) {
    findings.error(file, line,
                   quoted(word) + " is no whole number from -32768 to 32767: " + readers +
                       " end with run-time error 106; write a number");
  }
}

// A labelled number: five characters of label, then the number.
void checkLabelledLine(Findings& findings, const std::string& file, int line, const std::string& text,
                       const std::string& readers) {
  // Exactly five characters pass this test and are caught below as a label without a number. It
  // also keeps label.back() off an empty string.
  if (text.size() < kLabelLength) {
    findings.warning(file, line,
                     "is shorter than its five-character label, so its number is sought on the next "
                     "line; write a label of five characters, then the number");
    return;
  }
  const std::string label = text.substr(0, kLabelLength);
  const std::string rest = text.substr(kLabelLength);
  const std::string word = firstWord(rest);
  if (word.empty()) {
    findings.warning(file, line,
                     "holds its label " + quoted(label) +
                         " but no number, which is then sought on the next line; write the number after "
                         "the label");
  } else if (!parseDecimal16(word)) {
    findings.error(file, line,
                   quoted(word) + " after the label " + quoted(label) +
                       " is no whole number from -32768 to 32767: " + readers +
                       " end with run-time error 106; write a number");
  } else if (isDigit(label.back()) && isDigit(rest[0])) {
    // Reached when the number parses, so rest has a character. For "Low:10" the label is "Low:1"
    // and the number read is 0; the digits on both sides of the cut give this away.
    findings.warning(file, line,
                     "the label is the first five characters, " + quoted(label) + ", so the number read is " +
                         word + "; make the label five characters before the number (\"Low: 10\")");
  }
}

// The line of the byte at `at`, as a text editor counts lines.
int editorLine(const std::vector<uint8_t>& bytes, size_t at) {
  // CR LF, CR and LF each end a line here, unlike in runLines, where a lone LF does not. For the
  // bytes a, CR, LF, b, LF and at = 5 the result is 3.
  int line = 1;
  for (size_t i = 0; i < at; ++i) {
    if (bytes[i] == kCarriageReturn) {
      if (i + 1 < at && bytes[i + 1] == kLineFeed) ++i;
      ++line;
    } else if (bytes[i] == kLineFeed) {
      ++line;
    }
  }
  return line;
}

// The first line from index `from` on that holds more than blanks (1-based),
// or 0.
int firstLineWithText(const std::vector<std::string>& lines, size_t from) {
  for (size_t i = from; i < lines.size(); ++i)
    if (!firstWord(lines[i]).empty()) return static_cast<int>(i + 1);
  return 0;
}

}  // namespace

// A lone line feed stays inside its line: a, LF, b, CR, LF, c gives two lines, the first holding a
// and b. Empty lines before a CR are kept, so index plus 1 is the line number; a last line without
// a CR counts only if it holds something.
std::vector<std::string> runLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  for (; i < bytes.size() && bytes[i] != TextReader::kEndOfFile; ++i) {
    if (bytes[i] == kCarriageReturn) {
      lines.push_back(line);
      line.clear();
      if (i + 1 < bytes.size() && bytes[i + 1] == kLineFeed) ++i;
    } else {
      line.push_back(static_cast<char>(bytes[i]));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void checkTextFileBytes(Findings& findings, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::vector<int> lineFeeds = loneLineFeedLines(bytes);
  if (!lineFeeds.empty()) {
    std::string more;
    // Names five further lines at most: with 8 in all, the finding stands on the first, five are
    // listed and " and 2 more" follows.
    for (size_t i = 1; i < lineFeeds.size() && i <= 5; ++i)
      more += (i == 1 ? "" : ", ") + std::to_string(lineFeeds[i]);
    if (lineFeeds.size() > 6) more += " and " + std::to_string(lineFeeds.size() - 6) + " more";
    findings.warning(name, lineFeeds.front(),
                     "ends with a line feed alone" + (more.empty() ? "" : " (so do lines " + more + ")") +
                         "; Vossik reads DOS line ends (CR LF), so the lines run together: convert the "
                         "file with unix2dos");
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The first Ctrl-Z decides and the loop ends there. Later ones are not counted as hidden text,
    // so a file padded with them at its end brings no warning.
    if (bytes[i] != TextReader::kEndOfFile) continue;
    size_t hidden = 0;
    for (size_t j = i + 1; j < bytes.size(); ++j)
      if (bytes[j] != TextReader::kEndOfFile) ++hidden;
    if (hidden > 0)
      findings.warning(name, editorLine(bytes, i),
                       "a Ctrl-Z ends the file here: the " + std::to_string(hidden) +
                           " characters after it are never read; delete it");
    break;
  }
}

void checkSiteConfigLines(Findings& findings, const std::vector<std::string>& lines) {
  const std::string file = kSiteConfigName;
  const std::string line1 = lines.empty() ? "" : lines[0];
  if (line1.empty()) {
    findings.error(file, 1, "is empty: it must name the board's directory, such as /srv/bbs/tribbs");
  } else if (line1.back() == '\\' || line1.back() == '/') {
    findings.warning(file, 1,
                     "ends with " + std::string(line1.back() == '/' ? "a slash" : "a backslash") +
                         ": Vossik appends \\mwork\\users.dat and \\display\\ to it; remove it");
  }
  const std::string everyRun = "runs";
  for (int line = 4; line <= 5; ++line)
    checkNumberLine(findings, file, line, static_cast<size_t>(line) <= lines.size() ? lines[line - 1] : "",
                    everyRun);
  for (int line = 6; line <= 7 && static_cast<size_t>(line) <= lines.size(); ++line)
    checkLabelledLine(findings, file, line, lines[line - 1], "/1");
  // The membership groups, three lines each from line 8, up to the last
  // line that holds anything.
  size_t last = lines.size();
  while (last > 7 && firstWord(lines[last - 1]).empty()) --last;
  if (last <= 7) {
    findings.warning(file, 0,
                     "has no membership group after line 7: the lookup then reads one group of level 0 "
                     "with 0 days, so only users of level 0 become members; add groups of three lines "
                     "from line 8");
    return;
  }
  for (size_t i = 7; i < last; ++i)
    checkLabelledLine(findings, file, static_cast<int>(i + 1), lines[i], "/1, /2 and the daily event");
  // 11 lines with text leave 4 % 3 = 1 line of a second group. Blank lines after such a group are
  // not reported as well.
  if ((last - 7) % 3 != 0)
    findings.warning(file, static_cast<int>(last),
                     "the last membership group ends here after " + std::to_string((last - 7) % 3) +
                         " of its three lines: what is missing reads as 0; give every group three lines");
  else if (last < lines.size())
    findings.warning(file, static_cast<int>(last + 1),
                     "blank lines after the last group read as one more group of level 0 with 0 days, "
                     "which enrols users of level 0; delete them");
}

void checkRatioSettingsLines(Findings& findings, const std::vector<std::string>& lines) {
  const std::string file = kRatioSettingsFileName;
  auto line = [&](int number) -> std::string {
    return static_cast<size_t>(number) <= lines.size() ? lines[number - 1] : "";
  };
  if (lines.size() < 10) {
    findings.warning(file, 0,
                     "has " + std::to_string(lines.size()) +
                         " lines, not ten: the missing ones read as 0, no mode, FILES and no VERIFY; "
                         "write all ten");
  }
  for (int number : {1, 2, 4, 5, 6, 7, 8})
    if (static_cast<size_t>(number) <= lines.size())
      checkLabelledLine(findings, file, number, line(number), "/5");
  if (lines.size() >= 3) {
    const std::string mode = line(3);
    if (mode.size() <= kLabelLength) {
      findings.warning(file, 3,
                       "holds no mode after its label, so /5 tests nothing; write F, M or B after it");
    } else {
      // The length test above makes sure this character exists. "Mode:f" passes as F; "Mode: F"
      // has a blank there.
      const char letter = upperCase(mode.substr(kLabelLength, 1))[0];
      if (letter == ' ')
        findings.warning(file, 3,
                         "the mode is the character right after the label, here a blank, so /5 tests "
                         "nothing; write F, M or B right after the label");
      else if (letter != 'F' && letter != 'M' && letter != 'B')
        findings.warning(file, 3,
                         quoted(std::string(1, mode[kLabelLength])) +
                             " is no mode, so /5 tests nothing; write F (files), M (messages) or B (both)");
    }
  }
  if (lines.size() >= 9) {
    // substr throws when it starts past the end, hence the length test for lines under five
    // characters.
    const std::string kind =
        upperCase(capLength(line(9).size() > kLabelLength ? line(9).substr(kLabelLength) : "", 12));
    if (kind != kFilesKind && kind != kKbytesKind)
      findings.warning(file, 9,
                       quoted(kind) +
                           " right after the label is neither FILES nor KBYTES, so it counts as "
                           "FILES; write one of them, with no blank before it");
  }
  if (lines.size() >= 10) {
    const std::string verify = upperCase(line(10));
    // The whole line must match: "verify" turns the test on, "VERIFY on" warns, and another word
    // brings no finding.
    if (verify != "VERIFY" && firstWord(verify) == "VERIFY")
      findings.warning(file, 10,
                       "only the word VERIFY alone turns the activity test on, so /5 checks every user in "
                       "range; remove what stands beside it");
  }
  if (const int extra = firstLineWithText(lines, 10))
    findings.warning(file, extra,
                     "ratios.cfg has ten lines: this line and those after it are never read; delete them");
}

}  // namespace vossik
