/*
 * Produces the four notice texts of one command as lists of lines: the ANSI and plain form of the
 * first notice, then of the second, in slots 1 to 4. For each slot loadNoticeTemplates reads a
 * template file if there is one and otherwise builds the default text of the membership or ratio
 * set. Date, time and day counts are put in at that moment from TemplateValues, and the same lines
 * then serve every recipient. Whatever differs between users therefore has to stay in the text as
 * an @...@ code, which passes through here unexpanded.
 */
#include "board/notice_templates.h"

#include <initializer_list>

#include "platform/files.h"
#include "platform/text_file.h"
#include "util/program_logo.h"
#include "util/text.h"

namespace vossik {

namespace {

constexpr int kCarriageReturn = 13;
// A plain-form line is cut after this many reading steps, so that it fits
// an 80-column screen without wrapping.
constexpr int kPlainSteps = 79;

// Both name tables are in slot order and indexed by slot - 1, so slot 3 of the membership set is
// "warn.ans". Odd slots must stay ANSI and even ones plain: loadNoticeTemplates tells the form
// from the slot number alone, and the notice writer picks its slots by the same order.
const char* const kMemberFiles[4] = {"users.ans", "users.bbs", "warn.ans", "warn.bbs"};
const char* const kRatioFiles[4] = {"ratioup.ans", "ratioup.bbs", "ratiodn.ans", "ratiodn.bbs"};

// Takes int codes because values such as 210 do not fit a signed char and could not stand in a
// braced list of char; the cast keeps the byte as it is.
std::string bytes(std::initializer_list<int> codes) {
  std::string text;
  for (int code : codes) text.push_back(static_cast<char>(code));
  return text;
}

std::string sp(size_t count) {
  return std::string(count, ' ');
}
// The double horizontal line of code page 437, `count` times.
std::string rule(size_t count) {
  return std::string(count, static_cast<char>(205));
}

// The block-letter words of the membership notices.
const std::string kReminderRow1 =
    bytes({210, 196, 196, 191, 32, 210, 196, 196, 191, 32, 214, 196, 210, 196, 191, 32,  196, 210, 196, 32,
           214, 196, 196, 191, 32, 210, 196, 196, 191, 32, 210, 196, 196, 191, 32,  210, 196, 196, 191});
// The three rows are printed under each other from the same column, so the 32s inside them are not
// filler: dropping one shifts the rest of that row against the rows above and below.
const std::string kReminderRow2 =
    bytes({199, 196, 194, 217, 32, 199, 196, 32, 32,  32, 186, 32,  186, 32, 179, 32,  32,  186, 32, 32,
           186, 32,  32,  179, 32, 186, 32,  32, 179, 32, 199, 196, 32,  32, 32,  199, 196, 194, 217});
const std::string kReminderRow3 =
    bytes({208, 32,  193, 32, 32,  208, 196, 196, 217, 32,  208, 32,  208, 32,  193, 32, 196, 208, 196,
           32,  208, 32,  32, 193, 32,  208, 196, 196, 217, 32,  208, 196, 196, 217, 32, 208, 32,  193});
const std::string kNoticeRow1 =
    bytes({214, 196, 196, 191, 32, 214, 196, 196, 191, 32, 214, 196, 210, 196, 191,
           32,  196, 210, 196, 32, 214, 196, 196, 191, 32, 210, 196, 196, 191});
const std::string kNoticeRow2 = bytes({186, 32, 32, 179, 32, 186, 32,  32, 179, 32, 32, 32,  186, 32,
                                       32,  32, 32, 186, 32, 32,  186, 32, 32,  32, 32, 199, 196});
const std::string kNoticeRow3 = bytes({208, 32,  32,  193, 32, 211, 196, 196, 217, 32, 32,  32,  208, 32, 32,
                                       32,  196, 208, 196, 32, 211, 196, 196, 217, 32, 208, 196, 196, 217});

// "users.ans": the first membership warning, placed by cursor positioning.
std::vector<std::string> usersAns(const TemplateValues& v) {
  // Every entry is later ended by CR LF, which moves the cursor. Where text has to run on across
  // two entries, the first ends by saving the cursor (ESC[s) and the next starts by restoring it
  // (ESC[u). The lower rule is drawn that way: 59 characters, save, restore, 10 more, which makes
  // the 69 of the upper rule.
  return {
      "\x1b[40m\x1b[0;1m@BREAKOFF@@MOREOFF@@CLS@\x1b[2J",
      "\x1b[0;33m\x1b[1;1H\x1b[23C" + kReminderRow1 + "\x1b[2;1H\x1b[23C" + kReminderRow2 +
          "\x1b[3;1H\x1b[23C" + kReminderRow3 + "\x1b[4;1H\x1b[25C\x1b[1;36m" + kTitleLine +
          "\x1b[5;1H\x1b[28C\x1b[s",
      "\x1b[6;1H\x1b[7;1H\x1b[5C\x1b[0;1;34m" + rule(69) + "\x1b[8;1H\x1b[5C" + sp(3) + "Date:" + sp(1) +
          v.dateText + sp(3) + v.timeText + "\x1b[9;1H\x1b[5C" + sp(18) + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[40m" + sp(51) + "\x1b[10;1H\x1b[5C" + sp(3) +
          "Hello \x1b[37m@FIRST@, \x1b[33mThank you for your Support of this BBS.  Its" + sp(7) +
          "\x1b[11;1H\x1b[5C" + sp(3) + "Participating Members Like yourself that make a BBS a Success." +
          sp(4) + "\x1b[12;1H\x1b[5C \x1b[40m\x1b[s",
      "\x1b[u\x1b[40m  At this time, Your Donation/Membership to the BBS is about to" + sp(5) +
          "\x1b[13;1H\x1b[5C" + sp(3) + "expire in:" + sp(1) + v.firstWarningDaysText + sp(1) +
          "days.  We Hope you have enjoyed your" + sp(10) + "\x1b[14;1H\x1b[5C" + sp(3) +
          "Participation and Membership on the board." + sp(24) + "\x1b[40m",
      "\x1b[15;1H\x1b[5C\x1b[40m" + sp(3) +
          "Please Support the BBS, and Renew your Membership.  If you have" + sp(3) + "\x1b[16;1H\x1b[5C" +
          sp(3) + "any questions in regard to Membership, Please leave a comment" + sp(5) +
          "\x1b[17;1H\x1b[5C" + sp(3) + "for the Sysop, and He/She will get back to you." + sp(1),
      "\x1b[19;1H\x1b[0;1;31m\x1b[5C" + sp(22) + "Again, Thank you for Your Support" + sp(13),
      sp(1) + "\x1b[20;1H\x1b[0;1;34m\x1b[5C" + rule(59) + "\x1b[40m\x1b[s",
      "\x1b[u\x1b[40m" + rule(10) + "\x1b[21;1H\x1b[22;1H\x1b[37;40m@MOREON@@MORE@\x1b[0m\x1b[255D",
  };
}

// "users.bbs": the first membership warning as plain text.
std::vector<std::string> usersBbs(const TemplateValues& v) {
  // Rows follow from the order of the entries here, so an empty string is a blank row, and the
  // indent is made of real spaces instead of cursor moves. The wording runs parallel to usersAns;
  // a change to one belongs in the other too.
  return {
      "@BREAKOFF@@MOREOFF@@CLS@",
      sp(23) + kReminderRow1,
      sp(23) + kReminderRow2,
      sp(23) + kReminderRow3,
      sp(25) + kTitleLine,
      "",
      sp(7) + rule(67),
      sp(9) + "Date:" + sp(1) + v.dateText + sp(2) + "(" + v.timeText + ")",
      sp(74),
      sp(9) + "Hello @FIRST@",
      sp(9) + "Thank you for your Support of this BBS.  Its" + sp(6),
      sp(9) + "Participating Members Like yourself that make a BBS a Success." + sp(3),
      sp(9) + "At this time, Your Donation/Membership to the BBS is about to" + sp(4),
      sp(9) + "expire in:" + sp(1) + v.firstWarningDaysText + sp(1) + "days.  We Hope you have enjoyed your" +
          sp(8),
      sp(9) + "Participation and Membership on the board." + sp(23),
      sp(9) + "Please Support the BBS, and Renew your Membership.  If you have" + sp(2),
      sp(9) + "any questions in regard to Membership, Please leave a comment" + sp(4),
      sp(9) + "for the Sysop, and He/She will get back to you." + sp(18),
      sp(74),
      sp(28) + "Again, Thank you for Your Support" + sp(13),
      sp(7) + rule(67),
      "",
      "@MOREON@@MORE@",
  };
}

// "warn.ans": the last-minute reminder, placed by cursor positioning.
std::vector<std::string> warnAns(const TemplateValues& v) {
  // Adjacent literals with no comma between them form one entry. A comma added there would put a
  // CR LF into the middle of the positioned text. Save and restore join entries here as well, even
  // inside a word: "offer, an" and "d to add" show as "offer, and to add", and the rules of 42 and
  // 38 make one of 80.
  return {
      "\x1b[40m@CLS@\x1b[0;1m@MOREOFF@@BREAKOFF@\x1b[2J\x1b[24C\x1b[31m" + kNoticeRow1 + "\x1b[2;1H\x1b[24C" +
          kNoticeRow2 + "\x1b[3;1H\x1b[24C" + kNoticeRow3 + "\x1b[4;1H\x1b[21C\x1b[32m" + kTitleLine +
          "\x1b[5;1H\x1b[6;1H",
      "\x1b[34m" + rule(80) + "\x1b[16C\x1b[37mDate:" + v.dateText + sp(3) + v.timeText,
      "\x1b[10;1H\x1b[16C\x1b[33mHello there @FIRST@"
      "\x1b[11;1H\x1b[16C\x1b[36mThis is a last minute reminder that your Membership"
      "\x1b[12;1H\x1b[16Cin the BBS is about to expire in: \x1b[s",
      "\x1b[u\x1b[33m" + v.secondWarningDaysText + sp(1) + "Days.\x1b[13;1H",
      "\x1b[13;1H\x1b[16C\x1b[36mWe Here at: \x1b[32m@BOARDNAME@"
      "\x1b[14;1H\x1b[16C\x1b[36mHope you have enjoyed your participation on the"
      "\x1b[15;1H\x1b[16CBBS.  And Remember, We NEED your support, to"
      "\x1b[16;1H\x1b[16Ccontinue to offer the services we currently"
      "\x1b[17;1H\x1b[16Coffer, an\x1b[s",
      "\x1b[ud to add additional services,"
      "\x1b[18;1H\x1b[16Cfeatures and doors.  So Please, take the time"
      "\x1b[19;1H\x1b[16Cto Renew your Donation/Membership Today."
      "\x1b[20;1H\x1b[21;1H\x1b[22C\x1b[31mAgain, Thank you for your Support"
      "\x1b[22;1H\x1b[34m" +
          rule(42) + "\x1b[s",
      "\x1b[u" + rule(38) + "\x1b[37m@MOREON@@MORE@\x1b[0m\x1b[255D",
  };
}

// "warn.bbs": the last-minute reminder as plain text.
std::vector<std::string> warnBbs(const TemplateValues& v) {
  // Uses secondWarningDaysText, where the usersBbs text uses firstWarningDaysText. The 79-step cut
  // of readTemplateFile is not applied to built-in lines, so a rule of 80 is possible here.
  return {
      "@MOREOFF@@BREAKOFF@@CLS@",
      sp(24) + kNoticeRow1,
      sp(24) + kNoticeRow2,
      sp(24) + kNoticeRow3,
      sp(21) + kTitleLine,
      "",
      rule(80),
      sp(16) + "Date:" + sp(1) + v.dateText + sp(3) + v.timeText,
      "",
      sp(16) + "Hello there @FIRST@",
      sp(16) + "This is a last minute reminder that your Membership",
      sp(16) + "in the BBS is about to expire in:" + sp(1) + v.secondWarningDaysText + sp(1) + "Days",
      sp(16) + "We Here at: @BOARDNAME@",
      sp(16) + "Hope you have enjoyed your participation on the",
      sp(16) + "BBS.  And Remember, We NEED your support, to",
      sp(16) + "continue to offer the services we currently",
      sp(16) + "offer, and to add additional services,",
      sp(16) + "features and doors.  So Please, take the time",
      sp(16) + "to Renew your Donation/Membership Today.",
      "",
      sp(22) + "Again, Thank you for your Support",
      rule(80),
      "@MOREON@@MORE@",
  };
}

// "ratioup.ans": the security level was raised.
std::vector<std::string> ratioUpAns(const TemplateValues& v) {
  // Unlike the membership ANSI texts this one goes down the screen by the line ends between its
  // entries, and ESC[18C only indents from the left edge. The rule of 80 fills its row, and the
  // date in the same entry relies on the screen wrapping to the next one.
  return {
      "\x1b[0;1m@MOREOFF@@BREAKOFF@@CLS@",
      "",
      "\x1b[22C\x1b[36m" + kLogoRow1,
      "\x1b[24C" + kLogoRow2,
      "\x1b[24C" + kLogoRow3,
      "",
      "\x1b[35m" + rule(80) + "\x1b[18C\x1b[33mDate:" + sp(1) + v.dateText + sp(3) + v.timeText,
      "",
      "\x1b[18C\x1b[32mCongratulations, @FIRST@,",
      "\x1b[18C\x1b[31mYour Security Level has been Raised due to Your",
      "\x1b[18CParticupation on the BBS. Your Security is Now: \x1b[33m@SECURITY@.",
      "\x1b[18C\x1b[31mBy Keeping up this ratio, Your security will",
      "\x1b[18Ccontinue to be raised until you have reached the",
      "\x1b[18CTop Security Level Configured by the sysop.",
      "\x1b[18CBy Not Keeping up these Ratios, Your Security Level",
      "\x1b[18Cwill drop until you reach the lowest security",
      "\x1b[18CConfigured by the Sysop!",
      "\x1b[35m" + rule(80) + "\x1b[37m@MOREON@@MORE@",
  };
}

// "ratioup.bbs": the security level was raised, as plain text.
std::vector<std::string> ratioUpBbs(const TemplateValues& v) {
  // The new level is not written as a number: the text is shared by all recipients, so it can only
  // carry @SECURITY@.
  return {
      "@MOREOFF@@BREAKOFF@@CLS@",
      "",
      sp(22) + kLogoRow1,
      sp(24) + kLogoRow2,
      sp(24) + kLogoRow3,
      "",
      rule(80),
      sp(18) + "Date:" + sp(1) + v.dateText + sp(3) + v.timeText,
      "",
      sp(18) + "Congratulations, @FIRST@,",
      sp(18) + "Your Security Level has been Raised due to Your",
      sp(18) + "Particupation on the BBS. Your Security is Now: @SECURITY@.",
      sp(18) + "By Keeping up this ratio, Your security will",
      sp(18) + "continue to be raised until you have reached the",
      sp(18) + "Top Security Level Configured by the sysop.",
      sp(18) + "By Not Keeping up these Ratios, Your Security Level",
      sp(18) + "will drop until you reach the lowest security",
      sp(18) + "Configured by the Sysop!",
      rule(80),
      "@MOREON@@MORE@",
  };
}

// "ratiodn.ans": the security level was dropped.
std::vector<std::string> ratioDnAns(const TemplateValues& v) {
  return {
      "\x1b[0m\x1b[255D\x1b[0;1m@MOREOFF@@BREAKOFF@@CLS@",
      "\x1b[22C\x1b[36m" + kLogoRow1,
      "\x1b[24C" + kLogoRow2,
      "\x1b[24C" + kLogoRow3,
      "",
      "\x1b[35m" + rule(80) + "\x1b[18C\x1b[33mDate:" + sp(1) + v.dateText + sp(3) + v.timeText,
      "",
      "\x1b[18C\x1b[32m@FIRST@,",
      "\x1b[18C\x1b[31mYour Security Level has been Dropped Due to  Lack of",
      "\x1b[18CParticupation on the BBS. Your Security is Now: \x1b[33m@SECURITY@.",
      "\x1b[18C\x1b[31mBy Not Keeping up the Ratios Configured by the sysop,",
      "\x1b[18CYour security will continue to drop until you have",
      "\x1b[18Creached the lowest security set by the sysop.",
      "\x1b[18CBy exceeding these Ratios, Your security level will",
      "\x1b[18Ccontinue to Raise until you reach the highest security",
      "\x1b[18CSet by the Sysop!",
      "\x1b[35m" + rule(80) + "\x1b[37m@MOREON@@MORE@",
  };
}

// "ratiodn.bbs": the security level was dropped, as plain text.
std::vector<std::string> ratioDnBbs(const TemplateValues& v) {
  return {
      "@MOREOFF@@BREAKOFF@@CLS@",
      "",
      sp(22) + kLogoRow1,
      sp(24) + kLogoRow2,
      sp(24) + kLogoRow3,
      "",
      rule(80),
      sp(18) + "Date:" + sp(1) + v.dateText + sp(3) + v.timeText,
      "",
      sp(18) + "@FIRST@,",
      sp(18) + "Your Security Level has been Dropped Due to  Lack of",
      sp(18) + "Particupation on the BBS. Your Security is Now: @SECURITY@.",
      sp(18) + "By Not Keeping up the Ratios Configured by the sysop,",
      sp(18) + "Your security will continue to drop until you have",
      sp(18) + "reached the lowest security set by the sysop.",
      sp(18) + "By exceeding these Ratios, Your security level will",
      sp(18) + "continue to Raise until you reach the highest security",
      sp(18) + "Set by the Sysop!",
      rule(80),
      "@MOREON@@MORE@",
  };
}

// Appends to a template line, dropping whatever would pass the length limit.
void appendCapped(std::string& entry, std::string_view text) {
  // The size test comes first because the subtraction is unsigned and would wrap for an entry past
  // the limit. With 3 characters of room left, an 8-character date adds its first 3.
  if (entry.size() < kMaxTextLength) entry.append(text.substr(0, kMaxTextLength - entry.size()));
}

}  // namespace

// Each slot is decided on its own, so a set may mix files and defaults: with only "warn.ans"
// present, slot 3 is read and slots 1, 2 and 4 are built. The names carry no directory.
NoticeTemplates loadNoticeTemplates(Files& files, const TemplateValues& values, bool ratioSet) {
  NoticeTemplates templates;
  const char* const* names = templateFileNames(ratioSet);
  for (int slot = 1; slot <= 4; ++slot) {
    const std::string name = names[slot - 1];
    const bool plain = slot % 2 == 0;
    templates.slots[slot - 1] = files.fileMissing(name) ? buildDefaultTemplate(values, ratioSet, slot)
                                                        : readTemplateFile(files, name, plain, values);
  }
  return templates;
}

// A slot outside 1 to 4 matches no case and gives an empty list.
std::vector<std::string> buildDefaultTemplate(const TemplateValues& values, bool ratioSet, int slot) {
  std::vector<std::string> lines;
  switch (slot) {
    case 1:
      lines = ratioSet ? ratioUpAns(values) : usersAns(values);
      break;
    case 2:
      lines = ratioSet ? ratioUpBbs(values) : usersBbs(values);
      break;
    case 3:
      lines = ratioSet ? ratioDnAns(values) : warnAns(values);
      break;
    case 4:
      lines = ratioSet ? ratioDnBbs(values) : warnBbs(values);
      break;
  }
  // The limit counts bytes, escape sequences included, so an entry that grows past it loses its
  // end, which may be a cursor save the next entry depends on.
  for (std::string& line : lines) line = capLength(line, kMaxTextLength);
  return lines;
}

// The result points at a static array of four names with no terminator; callers index it with slot
// - 1 and need not free it.
const char* const* templateFileNames(bool ratioSet) {
  return ratioSet ? kRatioFiles : kMemberFiles;
}

// Only the date and time are put into a template read from a file; the day counts appear in the
// built-in texts alone. `cuts` may be null: the text is then shortened in the same way, but
// nothing is noted.
std::vector<std::string> readTemplateFile(Files& files, const std::string& name, bool plain,
                                          const TemplateValues& values, TemplateCuts* cuts) {
  TextReader reader(files, name, name);
  std::vector<std::string> lines;
  for (;;) {
    // The first character of an entry is always taken, even a line end: an
    // empty line's CR LF thus opens the entry of the line after it, and the
    // notice still shows the empty line where the template has it.
    std::string entry;
    // Counts passes of the inner loop, not characters. A "#" or "##" is one step however long its
    // replacement is, while the CR LF of an empty line taken into this entry uses two, leaving 77
    // for the line after it.
    int steps = 0;
    for (;;) {
      int c = reader.take();
      if (c == '#') {
        appendCapped(entry, values.dateText);
        // The character after a "#" has to be read to tell the two markers apart. "#A" gives the
        // date followed by A; "##" gives the date, three spaces and the time.
        c = reader.take();
        if (c == '#') {
          appendCapped(entry, "   ");
          appendCapped(entry, values.timeText);
        }
      }
      // Here c is "#" only as the second half of "##", which has been replaced already. A "#" from
      // the file is thus never copied into the entry.
      if (c != '#') appendCapped(entry, std::string(1, static_cast<char>(c)));
      // The ANSI form is not counted, since its escape sequences take up characters but no
      // columns; only appendCapped limits it.
      if (plain && ++steps == kPlainSteps) {
        // A line that ends exactly at the 79th step has lost nothing and is not noted. The number
        // is taken before skipLine moves the reader past the cut line.
        if (cuts && reader.peek() != kCarriageReturn && !reader.atEnd())
          cuts->cutLines.push_back(reader.lineNumber());
        break;
      }
      if (reader.peek() == kCarriageReturn || reader.atEnd()) break;
    }
    // Reached from both ways out of the inner loop. After a cut it also drops the remainder of the
    // line, which would otherwise open the next entry.
    reader.skipLine();
    // A lone NUL after the first line is the end marker: the template ends
    // before it.
    if (!lines.empty() && isEndMarker(entry)) break;
    // The first entry is stored whatever it holds, so the returned list is never empty.
    lines.push_back(std::move(entry));
    // Tested before the line limit, so a file with exactly kMaxTemplateLines entries ends here and
    // is not noted as shortened. Past this test there is more to read, and the reader already
    // stands on the first line left out.
    if (reader.atEnd()) break;
    if (lines.size() == kMaxTemplateLines) {
      if (cuts) cuts->firstLineLeftOut = reader.lineNumber();
      break;
    }
  }
  return lines;
}

}  // namespace vossik
