// The process's meeting with the real terminal: raw mode on standard input with the guard that restores it,
// the signal handlers that set the break flag, keyboard bytes from standard input, and full writes to
// standard output and standard error.
#pragma once

#include <memory>
#include <string_view>

#include "platform/key_decoder.h"

namespace vossik {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that
// no file the run opens later takes its number: a closed standard input then
// reads as the end of input, and no screen output lands in a file. Call it
// before anything else is opened.
void openClosedStandardStreams() noexcept;

bool standardInputIsTerminal();

// Installs the handlers: SIGINT, SIGTERM, SIGHUP and SIGQUIT set the break
// flag (no SA_RESTART, so blocked calls return); SIGPIPE is ignored; fatal
// signals restore the terminal and re-raise.
void installSignalHandlers();

// Writes all of `bytes` to the descriptor, surviving short writes, EINTR and
// EAGAIN. Failures (a closed pipe, a hung-up terminal) drop the output.
void writeFully(int fd, std::string_view bytes);

// Raw mode on standard input when it is a terminal, restored by the
// destructor (and by restoreTerminalNow on every other way out). Also sends
// the renderer's restore sequence to standard output when it is a terminal.
class TerminalGuard {
 public:
  TerminalGuard();
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
};

// Restores the terminal's mode and sends the restore sequence, once; async
// signal safe.
void restoreTerminalNow() noexcept;

// The terminal's size from standard output; 80x25 when unknown.
void terminalSize(int& columns, int& rows);
// True once when the terminal was resized, or the program continued after a
// stop (the shell may have drawn over the screen), since the last call.
bool terminalResized() noexcept;

// Bytes from standard input, with timeouts (poll). The end of input, or
// EIO, on a terminal that has hung up (or with SIGHUP pending) ends the run as
// SIGHUP does: the signal is recorded as the break.
std::unique_ptr<ByteSource> makeStandardInputSource();

}  // namespace vossik
