/*
 * Writes the changing parts of the roster editor's screen at fixed coordinates: the member's
 * values, the command lines and the prompt area. Old values have to be blanked before new ones are
 * shown, since a shorter value would leave the tail of a longer one behind. Positions count from
 * the corner of the current window, so the values, command lines and prompt bar need the whole
 * screen as the window.
 */
#include "roster/editor_form.h"

#include <string>
#include <vector>

#include "board/member_record.h"
#include "platform/console.h"
#include "util/colours.h"

namespace vossik {

namespace {

// Where a value of the member on show is written, and the cells blanked
// before it: row, column of the value, first and last column blanked.
struct ValueArea {
  int row;
  int column;
  int blankFrom;
  int blankTo;
};

// In each area the value starts at or right of the first blanked column, so it lands on cleared
// cells: the user number blanks 47 to 59 and starts at 48.
constexpr ValueArea kUserNumberArea{9, 48, 47, 59};
constexpr ValueArea kMemberNumberArea{10, 54, 54, 66};
constexpr ValueArea kNameArea{11, 37, 37, 73};
constexpr ValueArea kMemberSinceArea{12, 46, 45, 66};
constexpr ValueArea kDaysLeftArea{13, 52, 52, 63};
constexpr ValueArea kPhoneNumberArea{14, 46, 43, 59};
constexpr ValueArea kCityStateArea{15, 44, 43, 66};
constexpr ValueArea kSecurityLevelArea{16, 58, 58, 63};
constexpr ValueArea kDropToSecurityArea{17, 50, 50, 62};
constexpr ValueArea kCallsArea{10, 11, 11, 19};
constexpr ValueArea kFilesUploadedArea{11, 14, 14, 20};
constexpr ValueArea kFilesDownloadedArea{12, 14, 14, 20};
constexpr ValueArea kMessagesPostedArea{13, 14, 14, 20};
constexpr ValueArea kKbUploadedArea{14, 15, 15, 19};
constexpr ValueArea kKbDownloadedArea{15, 15, 15, 19};

// Only blanking walks this table. An area that is shown but not listed here would keep the
// characters of the member shown before.
constexpr ValueArea kValueAreas[] = {
    kUserNumberArea,    kMemberNumberArea,    kNameArea,           kMemberSinceArea,    kDaysLeftArea,
    kPhoneNumberArea,   kCityStateArea,       kSecurityLevelArea,  kDropToSecurityArea, kCallsArea,
    kFilesUploadedArea, kFilesDownloadedArea, kMessagesPostedArea, kKbUploadedArea,     kKbDownloadedArea,
};

// A command line: pieces alternating red and black, starting with red.
const std::vector<std::string> kCommandLine1 = {
    " D", "elete member  ", "Q", "uit   ",     "E", "dit this record   ",
    "F",  "ind Member   ",  "+", " =Next    ", "-", " =Previous  ",
};
const std::vector<std::string> kCommandLine2 = {
    " Home",   "= First Record", "    End",  "= Last Record",
    "      P", "rint Record",    "       A", "ll Record Print",
};

constexpr char kLightShade = '\xB0';

// The prompt window over the prompt bar: columns 5 to 35, rows 21 to 23.
constexpr int kPromptLeft = 5;
constexpr int kPromptTop = 21;
constexpr int kPromptWidth = 31;
constexpr int kPromptRows = 3;

void setPromptWindow(Console& console) {
  // The corners are inclusive, hence the minus ones: 5 + 31 - 1 = 35 and 21 + 3 - 1 = 23.
  console.window(kPromptLeft, kPromptTop, kPromptLeft + kPromptWidth - 1, kPromptTop + kPromptRows - 1);
}

void blank(Console& console, const ValueArea& area) {
  console.gotoXY(area.blankFrom, area.row);
  // Both end columns are blanked, hence the plus 1: the name's 37 to 73 are 37 cells.
  console.write(std::string(area.blankTo - area.blankFrom + 1, ' '));
}

// Nothing is padded or cut here: text longer than its area runs on past blankTo, where blanking
// does not reach.
void show(Console& console, const ValueArea& area, std::string_view text) {
  console.gotoXY(area.column, area.row);
  console.writeData(text);
}

void show(Console& console, const ValueArea& area, long number) {
  // The temporary string lives until the inner call returns, so the view of it stays valid.
  show(console, area, std::to_string(number));
}

void writeCommandLine(Console& console, int row, const std::vector<std::string>& pieces) {
  console.gotoXY(1, row);
  console.textBackground(kLightGrey);
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Position alone decides the colour, so a command takes exactly two pieces, key then text. A
    // single extra piece would swap the colours of all that follow.
    console.textColor(i % 2 == 0 ? kRed : kBlack);
    console.write(pieces[i]);
  }
}

}  // namespace

void blankMemberValues(Console& console) {
  for (const ValueArea& area : kValueAreas) blank(console, area);
}

void showMemberValues(Console& console, const MemberRecord& member, int64_t index) {
  // User and member numbers are kept from 0 and shown from 1, so record 0 appears as member 1.
  show(console, kUserNumberArea, member.userNumber() + 1L);
  show(console, kMemberNumberArea, static_cast<long>(index + 1));
  show(console, kNameArea, member.name());
  show(console, kMemberSinceArea, member.memberSince());
  show(console, kDaysLeftArea, member.daysLeft());
  show(console, kPhoneNumberArea, member.phoneNumber());
  show(console, kCityStateArea, member.cityState());
  show(console, kSecurityLevelArea, member.securityLevel());
  show(console, kDropToSecurityArea, member.dropToSecurity());
  show(console, kCallsArea, member.calls());
  show(console, kFilesUploadedArea, member.filesUploaded());
  show(console, kFilesDownloadedArea, member.filesDownloaded());
  show(console, kMessagesPostedArea, member.messagesPosted());
  show(console, kKbUploadedArea, member.kbUploaded());
  show(console, kKbDownloadedArea, member.kbDownloaded());
}

void writeCommandLines(Console& console) {
  writeCommandLine(console, 1, kCommandLine1);
  writeCommandLine(console, 2, kCommandLine2);
}

void drawPromptBar(Console& console) {
  console.textColor(kYellow);
  console.textBackground(kBlue);
  for (int row = 21; row <= 23; ++row) {
    console.gotoXY(3, row);
    // The 35 cells reach two columns beyond the prompt window on each side, so shade still frames
    // an open prompt.
    console.write(std::string(35, kLightShade));
  }
}

void openPromptWindow(Console& console) {
  setPromptWindow(console);
  console.textBackground(kBlue);
  // The clear must follow the window and background settings, as it paints just that window in
  // that colour. The caller has to call fullWindow() before drawing by screen position again.
  console.clrScr();
}

void showPromptMessage(Console& console, std::string_view message) {
  setPromptWindow(console);
  console.textBackground(kLightGrey);
  console.textColor(kRed);
  console.clrScr();
  // The window has 31 * 3 = 93 cells, so at most 92 characters are kept.
  message = message.substr(0, kPromptWidth * kPromptRows - 1);
  const int length = static_cast<int>(message.size());
  // A message of 20 characters starts at column (31 - 20) / 2 + 1 = 6, one of 31 at column 1. A
  // longer one starts where the clear left the cursor.
  if (length <= kPromptWidth) console.gotoXY((kPromptWidth - length) / 2 + 1, 2);
  console.writeData(message);
  // Only the window is restored; the colours stay red on light grey.
  console.fullWindow();
}

}  // namespace vossik
