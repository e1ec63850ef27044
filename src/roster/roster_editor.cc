#include "roster/roster_editor.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/change_log.h"
#include "board/log_phrases.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/run_error.h"
#include "platform/speaker.h"
#include "roster/roster_print.h"
#include "util/colours.h"
#include "util/text.h"

namespace vossik {

namespace {

enum class Command { Delete, Quit, Edit, Find, Next, Previous, First, Last };

// Where a value of the member on show is written, and the cells blanked
// before it: row, column of the value, first and last column blanked.
struct ValueArea {
  int row;
  int column;
  int blankFrom;
  int blankTo;
};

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

const std::vector<Tone> kNotFoundTones = {{2000, 10}, {1600, 10}, {1200, 10}, {800, 10},
                                          {400, 10},  {300, 10},  {200, 10}};
const std::vector<Tone> kDeleteTones = {{1000, 40}, {1200, 40}, {1600, 40}, {2000, 40}};
constexpr int kNotFoundPause = 1000;

void blank(Console& console, const ValueArea& area) {
  console.gotoXY(area.blankFrom, area.row);
  console.write(std::string(area.blankTo - area.blankFrom + 1, ' '));
}

void show(Console& console, const ValueArea& area, std::string_view text) {
  console.gotoXY(area.column, area.row);
  console.writeData(text);
}

void show(Console& console, const ValueArea& area, long number) {
  show(console, area, std::to_string(number));
}

void writeCommandLine(Console& console, int row, const std::vector<std::string>& pieces) {
  console.gotoXY(1, row);
  console.textBackground(kLightGrey);
  for (size_t i = 0; i < pieces.size(); ++i) {
    console.textColor(i % 2 == 0 ? kRed : kBlack);
    console.write(pieces[i]);
  }
}

// The prompt window over the prompt bar, blue and cleared.
void openPromptWindow(Console& console) {
  console.window(5, 21, 35, 23);
  console.textBackground(kBlue);
  console.clrScr();
}

void showValues(Console& console, const MemberRecord& member, int64_t index) {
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

// Shows the member at the current index, with the command lines and the
// prompt bar.
void display(RunContext& run, RosterFile& roster) {
  Console& console = run.console;
  console.textColor(kWhite);
  console.textBackground(kBlue);
  for (const ValueArea& area : kValueAreas) blank(console, area);
  drawPromptBar(console);
  // A search leaves the index one past the member it found.
  if (upperCase(std::string(1, static_cast<char>(run.editorLastKey))) == "F") --run.editorIndex;
  const MemberRecord& member = roster.read(run.editorIndex);
  console.textColor(kWhite);
  console.textBackground(kBlue);
  showValues(console, member, run.editorIndex);
  writeCommandLine(console, 1, kCommandLine1);
  writeCommandLine(console, 2, kCommandLine2);
  console.textColor(kWhite);
  console.textBackground(kBlue);
}

// The command of a plain key, if it is one.
std::optional<Command> commandOf(uint8_t key) {
  switch (key) {
    case 'D':
    case 'd':
      return Command::Delete;
    case 'Q':
    case 'q':
    case kKeyEscape:
      return Command::Quit;
    case 'E':
    case 'e':
      return Command::Edit;
    case 'F':
    case 'f':
      return Command::Find;
    case '+':
      return Command::Next;
    case '-':
      return Command::Previous;
    default:
      return std::nullopt;
  }
}

// Reads keys until a command comes, printing on P and A meanwhile, and keeps
// the command's key as the last key. The second byte of an extended key is a
// scan code, never a command letter (page down's 81 is a capital Q).
Command waitForCommand(RunContext& run, RosterFile& roster) {
  Console& console = run.console;
  for (;;) {
    uint8_t key = console.readKey();
    if (key == 0) {
      uint8_t code = console.readKey();
      if (code != kKeyHome && code != kKeyEnd) continue;
      run.editorLastKey = code;
      return code == kKeyHome ? Command::First : Command::Last;
    }
    if (key == 'P' || key == 'p') {
      printMember(run.printer, console, roster.read(run.editorIndex), run.editorIndex + 1);
    } else if (key == 'A' || key == 'a') {
      printAllMembers(run.printer, run.files);
    } else if (std::optional<Command> command = commandOf(key)) {
      run.editorLastKey = key;
      return *command;
    }
  }
}

[[noreturn]] void quit(Console& console, RosterFile& roster) {
  roster.close();
  console.textColor(kWhite);
  console.textBackground(kBlack);
  console.clrScr();
  throw RunEnded(0);
}

// Asks for a name and makes the first member of that whole name, in any
// letter case, the current one; shows "Not Found" and takes member 1
// otherwise. Either way the index is left one past the member chosen, which
// the next display takes back.
void findMember(RunContext& run, RosterFile& roster) {
  Console& console = run.console;
  openPromptWindow(console);
  console.textColor(kWhite);
  console.writeLine("        Which Member ");
  console.write("  ?");
  console.textColor(kLightCyan);
  const std::string wanted = upperCase(capLength(console.readLine(), MemberRecord::kNameLength));
  console.fullWindow();
  drawPromptBar(console);
  console.textColor(kYellow);

  for (int64_t index = 0; index < roster.count(); ++index) {
    if (upperCase(roster.read(index).name()) == wanted) {
      run.editorIndex = index + 1;
      return;
    }
  }
  openPromptWindow(console);
  console.writeLine();
  console.textColor(kBlink + kYellow);
  console.writeLine("          Not Found ");
  console.textColor(kYellow);
  console.fullWindow();
  run.speaker.play(kNotFoundTones);
  console.delay(kNotFoundPause);
  run.editorIndex = 1;
}

void editDaysLeft(RunContext& run, RosterFile& roster) {
  Console& console = run.console;
  MemberRecord& member = roster.read(run.editorIndex);
  openPromptWindow(console);
  console.textColor(kYellow);
  console.writeLine("         Enter Days Left: ");
  console.write("         ? ");
  console.textColor(kLightCyan);
  int days = console.readNumber("read days left");
  console.fullWindow();
  console.textBackground(kBlue);
  console.textColor(kYellow);
  const int before = member.daysLeft();
  member.setDaysLeft(static_cast<int16_t>(days));
  roster.write(run.editorIndex);
  if (days != before)
    run.log.write(daysLeftChangeLine(run.editorIndex, member.userNumber(), member.name(), before, days));
}

// Why deleting member `deleted` took a record out: it is he, it shares his
// name, or an earlier mark took it.
RemovalReason whyRemoved(const RemovedMember& gone, int64_t deleted) {
  if (gone.index == deleted) return RemovalReason::DeletedInEditor;
  if (gone.cause == PackCause::Name) return RemovalReason::SameNameAsDeleted;
  return RemovalReason::MarkedEarlier;
}

// Asks for confirmation; on Y removes the member on show, with every member
// of his name, and makes the first member the current one.
void deleteMember(RunContext& run, RosterFile& roster) {
  Console& console = run.console;
  openPromptWindow(console);
  console.writeLine("     Delete this Record? ");
  console.write("     Y/N ?: ");
  console.fullWindow();
  run.speaker.play(kDeleteTones);
  uint8_t answer;
  for (;;) {
    answer = console.readKey();
    if (answer == 0) {
      console.readKey();
      continue;
    }
    if (answer == 'Y' || answer == 'y' || answer == 'N' || answer == 'n') break;
  }
  drawPromptBar(console);
  console.textBackground(kBlue);
  if (answer == 'N' || answer == 'n') {
    roster.close();
    return;
  }
  MemberRecord& member = roster.read(run.editorIndex);
  member.setDeleteMark(1);
  roster.write(run.editorIndex);
  const std::string name = member.name();
  roster.close();
  PackResult packed = packRoster(run.files, console, name, PackMode::Purge);
  for (const RemovedMember& gone : packed.removed)
    run.log.write(removalLine(gone, whyRemoved(gone, run.editorIndex), run.editorIndex));
  run.editorIndex = 0;
  bool empty = packed.roster == nullptr || packed.roster->count() == 0;
  if (packed.roster) packed.roster->close();
  if (empty) showEmptyRoster(console);
}

}  // namespace

void drawPromptBar(Console& console) {
  console.textColor(kYellow);
  console.textBackground(kBlue);
  for (int row = 21; row <= 23; ++row) {
    console.gotoXY(3, row);
    console.write(std::string(35, kLightShade));
  }
}

void editRoster(RunContext& run) {
  RosterFile roster(run.files, OpenMode::Update);
  for (;;) {
    display(run, roster);
    switch (waitForCommand(run, roster)) {
      case Command::Next:
        run.editorIndex = run.editorIndex >= roster.count() - 1 ? 0 : run.editorIndex + 1;
        break;
      case Command::Previous:
        run.editorIndex = run.editorIndex <= 0 ? roster.count() - 1 : run.editorIndex - 1;
        break;
      case Command::First:
        run.editorIndex = 0;
        break;
      case Command::Last:
        run.editorIndex = roster.count() - 1;
        break;
      case Command::Quit:
        quit(run.console, roster);
      case Command::Find:
        findMember(run, roster);
        break;
      case Command::Edit:
        editDaysLeft(run, roster);
        break;
      case Command::Delete:
        deleteMember(run, roster);
        return;
    }
  }
}

void showEmptyRoster(Console& console) {
  console.textBackground(kBlack);
  console.textColor(kWhite);
  console.clrScr();
  console.gotoXY(25, 10);
  console.writeLine("Sorry, Member Roster is Empty");
  console.writeLine();
  throw RunEnded(0);
}

}  // namespace vossik
