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
#include "platform/printer.h"
#include "platform/run_error.h"
#include "platform/speaker.h"
#include "roster/editor_form.h"
#include "roster/roster_print.h"
#include "screens/member_list_empty.h"
#include "util/colours.h"
#include "util/text.h"

namespace vossik {

namespace {

enum class Command { Delete, Quit, Edit, Find, Next, Previous, First, Last };

const std::vector<Tone> kNotFoundTones = {{2000, 10}, {1600, 10}, {1200, 10}, {800, 10},
                                          {400, 10},  {300, 10},  {200, 10}};
const std::vector<Tone> kDeleteTones = {{1000, 40}, {1200, 40}, {1600, 40}, {2000, 40}};
constexpr int kMessagePause = 1000;  // after "Not Found" and "Not a number"

// The command of a key, if it is one: plain letters in either case, and of
// the extended keys only Home and End.
std::optional<Command> commandOf(Key key) {
  if (key.extended) {
    if (key.code == kKeyHome) return Command::First;
    if (key.code == kKeyEnd) return Command::Last;
    return std::nullopt;
  }
  switch (key.code) {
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

// Passes print jobs on; a job that fails leaves its run-time error here
// instead of ending the run.
class CheckedPrinter : public Printer {
 public:
  explicit CheckedPrinter(Printer& printer) : printer_(printer) {}
  void print(std::string_view bytes) override {
    failure.attempt([&] { printer_.print(bytes); });
  }
  DeferredFailure failure;

 private:
  Printer& printer_;
};

// Why deleting member `deleted` took a record out: it is he, it shares his
// name, or an earlier mark took it.
RemovalReason whyRemoved(const RemovedMember& gone, int64_t deleted) {
  if (gone.index == deleted) return RemovalReason::DeletedInEditor;
  if (gone.cause == PackCause::Name) return RemovalReason::SameNameAsDeleted;
  return RemovalReason::MarkedEarlier;
}

// The editor's state between commands: the member on show, and whether a
// printer error stands in the prompt bar.
class RosterEditor {
 public:
  explicit RosterEditor(RunContext& run) : run_(run), console_(run.console) {}
  EditorOutcome run();

 private:
  // Shows members and acts on commands on `roster` until the editor ends,
  // or, with nothing, until a delete question was answered and closed it.
  std::optional<EditorEnd> browse(RosterFile& roster);
  void display(RosterFile& roster);
  Command waitForCommand(RosterFile& roster);
  void print(RosterFile& roster, bool everyMember);
  void findMember(RosterFile& roster);
  void editDaysLeft(RosterFile& roster);
  std::optional<EditorEnd> deleteMember(RosterFile& roster);

  RunContext& run_;
  Console& console_;
  int64_t index_ = 0;
  bool printerMessage_ = false;
  EditorOutcome outcome_;
};

EditorOutcome RosterEditor::run() {
  // members.dat is opened afresh after every delete question, as the pack
  // leaves a new file behind.
  for (;;) {
    RosterFile roster(run_.files, OpenMode::Update);
    if (std::optional<EditorEnd> end = browse(roster)) {
      outcome_.end = *end;
      return outcome_;
    }
  }
}

std::optional<EditorEnd> RosterEditor::browse(RosterFile& roster) {
  for (;;) {
    display(roster);
    switch (waitForCommand(roster)) {
      case Command::Next:
        index_ = index_ >= roster.count() - 1 ? 0 : index_ + 1;
        break;
      case Command::Previous:
        index_ = index_ <= 0 ? roster.count() - 1 : index_ - 1;
        break;
      case Command::First:
        index_ = 0;
        break;
      case Command::Last:
        index_ = roster.count() - 1;
        break;
      case Command::Quit:
        roster.close();
        return EditorEnd::Quit;
      case Command::Find:
        findMember(roster);
        break;
      case Command::Edit:
        editDaysLeft(roster);
        break;
      case Command::Delete:
        return deleteMember(roster);
    }
  }
}

// Shows the member at the current index, with the command lines and the
// prompt bar.
void RosterEditor::display(RosterFile& roster) {
  console_.textColor(kWhite);
  console_.textBackground(kBlue);
  blankMemberValues(console_);
  drawPromptBar(console_);
  printerMessage_ = false;
  const MemberRecord& member = roster.read(index_);
  console_.textColor(kWhite);
  console_.textBackground(kBlue);
  showMemberValues(console_, member, index_);
  writeCommandLines(console_);
  console_.textColor(kWhite);
  console_.textBackground(kBlue);
}

// Reads keys until a command comes, printing on P and A meanwhile. A
// printer error in the prompt bar stays until the next key.
Command RosterEditor::waitForCommand(RosterFile& roster) {
  for (;;) {
    Key key = console_.readKey();
    if (printerMessage_) {
      int column = console_.whereX();
      int row = console_.whereY();
      drawPromptBar(console_);
      console_.textColor(kWhite);
      console_.textBackground(kBlue);
      console_.gotoXY(column, row);
      printerMessage_ = false;
    }
    if (!key.extended && (key.code == 'P' || key.code == 'p')) {
      print(roster, false);
    } else if (!key.extended && (key.code == 'A' || key.code == 'a')) {
      print(roster, true);
    } else if (std::optional<Command> command = commandOf(key)) {
      return *command;
    }
  }
}

// Prints the member on show, or every member. When the printer fails, the
// reason shows in the prompt bar and the editor goes on.
void RosterEditor::print(RosterFile& roster, bool everyMember) {
  CheckedPrinter printer(run_.printer);
  if (everyMember) {
    printAllMembers(printer, run_.files);
  } else {
    printMember(printer, console_, roster.read(index_), index_ + 1);
  }
  if (!printer.failure.held()) return;
  // The printer's cause in words ("lp not found"), or where it names none,
  // the place of its run-time error.
  const RunError& error = printer.failure.error();
  const std::string cause = error.hint().empty() ? error.place() : error.hint();
  run_.log.write(printerErrorLine(cause));
  showPromptMessage(console_, "Printer error: " + cause);
  console_.textColor(kWhite);
  console_.textBackground(kBlue);
  printerMessage_ = true;
}

// Asks for a name and makes the first member of that whole name, in any
// letter case, the current one; shows "Not Found" and takes member 1
// otherwise.
void RosterEditor::findMember(RosterFile& roster) {
  openPromptWindow(console_);
  console_.textColor(kWhite);
  console_.writeLine("        Which Member ");
  console_.write("  ?");
  console_.textColor(kLightCyan);
  const std::string wanted = upperCase(capLength(console_.readLine(), MemberRecord::kNameLength));
  console_.fullWindow();
  drawPromptBar(console_);
  console_.textColor(kYellow);

  for (int64_t index = 0; index < roster.count(); ++index) {
    if (upperCase(roster.read(index).name()) == wanted) {
      index_ = index;
      return;
    }
  }
  openPromptWindow(console_);
  console_.writeLine();
  console_.textColor(kBlink + kYellow);
  console_.writeLine("          Not Found ");
  console_.textColor(kYellow);
  console_.fullWindow();
  run_.speaker.play(kNotFoundTones);
  console_.delay(kMessagePause);
  index_ = 0;
}

// Asks for the days left of the member on show until a number comes: a
// typo shows "Not a number" and is asked again, the record unchanged.
void RosterEditor::editDaysLeft(RosterFile& roster) {
  MemberRecord& member = roster.read(index_);
  std::optional<int> days;
  for (;;) {
    openPromptWindow(console_);
    console_.textColor(kYellow);
    console_.writeLine("         Enter Days Left: ");
    console_.write("         ? ");
    console_.textColor(kLightCyan);
    days = console_.readNumber();
    if (days) break;
    showPromptMessage(console_, "Not a number");
    console_.delay(kMessagePause);
  }
  console_.fullWindow();
  console_.textBackground(kBlue);
  console_.textColor(kYellow);
  const int before = member.daysLeft();
  // Each change goes to the undo record, flushed, before it is made: the
  // editor's session is one run, undone whole.
  run_.journal.rosterChanges(
      RosterField::DaysLeft,
      {RosterChange{static_cast<uint32_t>(index_), member.daysLeft(), static_cast<int16_t>(*days)}});
  run_.journal.commit();
  member.setDaysLeft(static_cast<int16_t>(*days));
  roster.write(index_);
  if (*days != before) {
    run_.log.write(daysLeftChangeLine(loggedMember(index_, member), before, *days));
    ++outcome_.daysLeftChanged;
    ++run_.done.daysLeftChanged;
  }
}

// Asks for confirmation; on Y removes the member on show, with every member
// of his name, and makes the first member the current one. Either answer
// closes members.dat; the editor ends when nobody is left.
std::optional<EditorEnd> RosterEditor::deleteMember(RosterFile& roster) {
  openPromptWindow(console_);
  console_.writeLine("     Delete this Record? ");
  console_.write("     Y/N ?: ");
  console_.fullWindow();
  run_.speaker.play(kDeleteTones);
  uint8_t answer;
  do {
    answer = console_.readPlainKey();
  } while (answer != 'Y' && answer != 'y' && answer != 'N' && answer != 'n');
  drawPromptBar(console_);
  console_.textBackground(kBlue);
  if (answer == 'N' || answer == 'n') {
    roster.close();
    return std::nullopt;
  }
  MemberRecord& member = roster.read(index_);
  run_.journal.rosterChanges(RosterField::DeleteMark,
                             {RosterChange{static_cast<uint32_t>(index_), member.deleteMark(), 1}});
  run_.journal.rosterReplaced();
  run_.journal.keepFile(kRosterBackupName);
  run_.journal.commit();
  member.setDeleteMark(1);
  roster.write(index_);
  const std::string name = member.name();
  roster.close();
  PackResult packed = packRoster(run_.files, name, PackMode::Purge);
  if (packed.rosterWasEmpty) showMemberListEmpty(console_);
  for (const RemovedMember& gone : packed.removed)
    run_.log.write(removalLine(gone, whyRemoved(gone, index_), index_));
  ++outcome_.deleted;
  outcome_.removed += static_cast<int64_t>(packed.removed.size());
  ++run_.done.deleted;
  run_.done.removed += static_cast<int64_t>(packed.removed.size());
  index_ = 0;
  bool empty = packed.roster == nullptr || packed.roster->count() == 0;
  if (packed.roster) packed.roster->close();
  if (empty) return EditorEnd::RosterEmptied;
  return std::nullopt;
}

}  // namespace

EditorOutcome editRoster(RunContext& run) {
  int64_t members;
  {
    RosterFile roster(run.files, OpenMode::Update);
    members = roster.count();
    roster.close();
  }
  if (members == 0) showEmptyRoster(run.console);
  return RosterEditor(run).run();
}

void drawEmptyRoster(Console& console) {
  console.textBackground(kBlack);
  console.textColor(kWhite);
  console.clrScr();
  console.gotoXY(25, 10);
  console.writeLine("Sorry, Member Roster is Empty");
  console.writeLine();
}

void showEmptyRoster(Console& console) {
  drawEmptyRoster(console);
  throw RunEnded(0);
}

}  // namespace vossik
