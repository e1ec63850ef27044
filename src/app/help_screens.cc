/*
 * Draws the screens shown in place of a command and ends the run from them by throwing
 * RunEnded(0), so the caller gets no control back. The three fixed screens share showFixedScreen,
 * while the readme pager runs its own loop of page, prompt and key. The pager changes the colours
 * and hides the cursor before its first page and puts both back before it throws.
 */
#include "app/help_screens.h"

#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "util/colours.h"
#include "util/text.h"

namespace vossik {

namespace {

// Must stay well under 24, the row the prompt is written on.
constexpr int kLinesPerPage = 20;

// Clears the screen and writes `lines` as whole lines from (1, row); the
// first of them is the two bells.
[[noreturn]] void showFixedScreen(Console& console, int row, std::initializer_list<const char*> lines) {
  console.clrScr();
  console.gotoXY(1, row);
  console.writeLine("\a\a");
  for (const char* line : lines) console.writeLine(line);
  // Keeps the [[noreturn]] promise; runOnce catches this and still finishes the console.
  throw RunEnded(0);
}

}  // namespace

void showReadme(Console& console, Files& files, const std::string& installedCopy) {
  std::string readmeName = kReadmeName;
  if (files.fileMissing(readmeName) && !installedCopy.empty()) readmeName = installedCopy;
  if (files.fileMissing(readmeName)) {
    console.clrScr();
    console.gotoXY(1, 10);
    console.writeLine("Helpfile \"Readme.1st\" Not found!");
    throw RunEnded(0);
  }
  console.textColor(kYellow);
  console.textBackground(kBlue);
  hideCursor(console);
  console.clrScr();
  TextReader readme(files, readmeName, kReadmeName);
  for (;;) {
    // The end is tested before each read, so the last page may be short: 45 lines make pages of
    // 20, 20 and 5.
    for (int written = 0; written < kLinesPerPage && !readme.atEnd(); ++written) {
      console.writeData(readme.readLine());
      console.writeLine();
    }
    console.gotoXY(1, 24);
    console.textColor(kWhite);
    console.writeLine(std::string(22, ' ') + "<Q>uit or Any other key to Continue");
    console.textColor(kYellow);
    // Any key but Q turns the page: an extended key (PgDn, an arrow, a
    // function key) too, once, as one key.
    const Key key = console.readKey();
    console.clrScr();
    // The test for extended keys comes first because their codes overlap the letters: on a DOS
    // keyboard PgDn's is 81, the code of Q.
    const bool quit = !key.extended && upperCase(std::string(1, static_cast<char>(key.code))) == "Q";
    if (readme.atEnd() || quit) break;
  }
  console.textBackground(kBlack);
  console.textColor(kWhite);
  showCursor(console);
  console.clrScr();
  throw RunEnded(0);
}

void showRatiosCfgHelp(Console& console) {
  showFixedScreen(console, 7,
                  {"Ratios.Cfg File Not Found", "", "The Format For Ratios.Cfg is as follows:",
                   "0-------------------Lowest security to include in Ratios Check",
                   "999-----------------Highest Security to include in Ratios Check",
                   "B-------------------Check for (F)iles, (M)essages, or (B)oth.",
                   "30------------------Each 30 calls user must enter 1 message.",
                   "20------------------Ratio for File download/upload (20-1).",
                   "2-------------------Decrement, or Increment security by this amount.",
                   "KBYTES--------------Use (KBYTES) OR (FILES). For ratio check.",
                   "VERIFY--------------Activates the Verification for new use option.", "",
                   "Please Verify File existance and format, and Try again!", ""});
}

// The list is literal text, not built from the command table, so a change to the commands has to
// be made here too.
void showInvalidParameter(Console& console) {
  showFixedScreen(
      console, 3,
      {"Invalid Paramater", "Valid Paramaters are: ", "", "None--------Run Membership Daily Event",
       "/?----------Vossik Help", "/1----------Create New Database", "/2----------Add New Members ONLY",
       "/3----------Edit Database", "/4----------Pack Database", "/5----------Check Ratios Info",
       "/6----------Change Users Security, (All)", "/7----------Reset All Users File and Message info to 0",
       "", "", "Please Try Again!", ""});
}

// runSteps tests for the roster before ratios.cfg, so when both are missing this is the screen
// shown.
void showMissingRoster(Console& console) {
  showFixedScreen(console, 7,
                  {"Invalid Option, \"Members.Dat\" File Not found", "",
                   "You Must First Use the \" /1 \" Paramater", "This will Create Your Database", ""});
}

void hideCursor(Console& console) {
  console.hideCursor();
}

void showCursor(Console& console) {
  console.showCursor();
}

}  // namespace vossik
