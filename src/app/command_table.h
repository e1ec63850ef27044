// The command table: one row per first parameter, saying what the command
// needs, which screen it starts on, how to run it and what its summary
// says. runProgram walks the run's fixed phases and reads the row at each;
// adding a command is adding a row (see docs/DESIGN.md).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vossik {

struct RunContext;

// What a command leaves for the end of the log, which the transcript is
// followed by too: its counts (logged as "summary: COUNTS"), after a note
// when it has one.
struct Summary {
  std::string counts;
  std::optional<std::string> note = std::nullopt;
};

enum class TemplateSet {
  None,    // no "Initializing", no templates
  Member,  // users and warn
  Ratio,   // ratioup and ratiodn
};

enum class StartScreen {
  Banner,       // the start-up banner with its blue box
  EditorFrame,  // the roster editor's frame
};

struct Command {
  // The first parameter, compared exactly; "" for the daily event.
  std::string_view parameter;
  // Runs as soon as the start-up reads are done, before any file test,
  // template or screen: "/7", "/6" and the help. The fields below up to
  // `run` are then not looked at.
  bool runsAtOnce = false;
  // members.dat must exist, else the missing-roster message ends the run.
  bool needsRoster = false;
  // ratios.cfg must exist, else its format help ends the run.
  bool needsRatioSettings = false;
  // An empty members.dat ends the run at once, with nothing shown.
  bool endsOnEmptyRoster = false;
  TemplateSet templates = TemplateSet::None;
  StartScreen screen = StartScreen::Banner;
  // Runs the command on the screen start-up left, ends its screen, and
  // returns its summary. Throws RunError, BreakRequested or RunEnded as the
  // command ends the run.
  Summary (*run)(RunContext& run) = nullptr;
  // For a command that changes files: the counts of what it had done once
  // a failed operation (a RunError) ended it, which its summary gives after
  // the error's number, meaning and place; the summary ends the log, after
  // the run-time error's line.
  std::string (*failedCounts)(RunContext& run) = nullptr;
};

// Every command of the program, in no particular order: no two rows share
// a parameter, and the fixed phases of the run, not the table, decide what
// happens when.
std::span<const Command> commandTable();

// The row of `parameter`, or nothing: an invalid parameter.
const Command* findCommand(std::span<const Command> commands, std::string_view parameter);

}  // namespace vossik
