// The program's entry: closed standard descriptors put on /dev/null, the
// options that need no board, the switch from root to the owner of the
// current directory, the reports and the check (which only read), then the
// real platform (quiet with --quiet), the terminal guard,
// one run (or a dry run, whose report follows once the terminal is
// restored), and the exit code (or, after SIGTERM or SIGHUP, the signal
// re-raised).
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "app/board_view.h"
#include "app/command_line.h"
#include "app/program.h"
#include "app/undo_run.h"
#include "platform/directory_owner.h"
#include "platform/posix_terminal.h"
#include "platform/real_platform.h"
#include "platform/run_error.h"

int main(int argc, char** argv) {
  using namespace vossik;
  openClosedStandardStreams();
  const CommandLine line = parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (line.action) {
    case CommandLine::Action::Help:
      writeFully(1, usageText());
      return 0;
    case CommandLine::Action::Version:
      writeFully(1, versionText());
      return 0;
    case CommandLine::Action::UnknownOption:
    case CommandLine::Action::Refused:
      writeFully(2, line.complaint + "\n");
      return 2;
    case CommandLine::Action::View:
    case CommandLine::Action::Run:
      break;
  }
  // Before anything is opened: a run root starts in a board user's
  // directory works as that user.
  RunUser user = becomeOwnerOfCurrentDirectory();
  // Reports and the check only read, as that user too: no terminal, no
  // lock, no log.
  if (line.action == CommandLine::Action::View) return runBoardView(line.view, line.quiet, user);
  installSignalHandlers();
  int exitCode;
  std::string report;
  {
    TerminalGuard guard;
    RealPlatform real(std::move(user), line.quiet);
    if (line.history) {
      exitCode = runHistory(real.platform(), report);
    } else if (line.undo) {
      exitCode = runUndo(real.platform(), line.dryRun, report);
    } else {
      exitCode = line.dryRun ? runDryRun(real.platform(), line.parameter, report)
                             : runProgram(real.platform(), line.parameter);
    }
  }
  // --quiet: nothing on standard output, the undo's lines included.
  if (!line.quiet) writeFully(1, report);
  int signal = pendingBreak();
  if (signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return 128 + signal;
  }
  return exitCode;
}
