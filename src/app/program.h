// One run of the program: start-up in its fixed order, the parameter tests,
// exactly one command, and the end, with the exit code.
#pragma once

#include <span>
#include <string>

#include "app/command_table.h"

namespace vossik {

struct Platform;

// Runs the command of `commands` named by the first parameter ("" for the
// daily event) and returns the exit code: 0 for every ordinary end, the DOS
// error number after a run-time error (whose line it shows), 255 after a
// break. The console is finished (last flush) on every way out.
int runProgram(Platform& platform, const std::string& firstParameter,
               std::span<const Command> commands = commandTable());

// The same run, changing nothing: its files see the run's own writes, which
// never reach the disk (see makeDryRunFiles). `report` gets what the run
// would have changed: a heading, then every line it would have appended to
// vossik.log, in order, its summary last.
int runDryRun(Platform& platform, const std::string& firstParameter, std::string& report);

}  // namespace vossik
