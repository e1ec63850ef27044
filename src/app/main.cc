// The program's entry: closed standard descriptors put on /dev/null, the
// real platform, the terminal guard, one run, and the exit code (or, after
// SIGTERM or SIGHUP, the signal re-raised).
#include <csignal>
#include <string>

#include "app/program.h"
#include "platform/posix_terminal.h"
#include "platform/real_platform.h"
#include "platform/run_error.h"

int main(int argc, char** argv) {
  using namespace vossik;
  openClosedStandardStreams();
  installSignalHandlers();
  int exitCode;
  {
    TerminalGuard guard;
    RealPlatform real;
    exitCode = runProgram(real.platform(), argc > 1 ? argv[1] : "");
  }
  int signal = pendingBreak();
  if (signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return 128 + signal;
  }
  return exitCode;
}
