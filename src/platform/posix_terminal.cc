#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/descriptor_write.h"
#include "platform/run_error.h"
#include "platform/screen_output.h"
#include "platform/text_mode/terminal_renderer.h"

namespace vossik {

namespace {

// The terminal state the signal handlers need. Set up by the guard before
// `gArmed` is raised, read only afterwards, so a handler never sees a half
// copied termios.
struct termios gSavedMode;
struct termios gRawMode;
volatile sig_atomic_t gArmed = 0;      // a guard is active: restoring has work to do
volatile sig_atomic_t gModeSaved = 0;  // standard input is a terminal in raw mode
volatile sig_atomic_t gOutputIsTerminal = 0;
volatile sig_atomic_t gRestored = 0;
std::atomic<bool> gResized{false};

static_assert(std::atomic<bool>::is_always_lock_free, "the resize flag is set in a signal handler");

void onBreakSignal(int signal) {
  requestBreak(signal);
}

void onResize(int) {
  gResized.store(true);
}

void onContinue(int) {
  // The shell may have reset the terminal and drawn over the screen while we
  // were stopped: raw mode again, and a repaint as after a resize.
  int saved = errno;
  if (gArmed && gModeSaved && !gRestored) tcsetattr(STDIN_FILENO, TCSANOW, &gRawMode);
  gResized.store(true);
  errno = saved;
}

void onFatalSignal(int signal) {
  restoreTerminalNow();
  // SA_RESETHAND put the default action back; the signal is delivered again
  // once this handler returns (or at once for a fault re-executing).
  raise(signal);
}

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;  // never SA_RESTART: a blocked read or pause must see the break
  sigaction(signal, &action, nullptr);
}

struct timespec monotonicNow() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

long long millisecondsBetween(const struct timespec& from, const struct timespec& to) {
  return (static_cast<long long>(to.tv_sec) - from.tv_sec) * 1000 + (to.tv_nsec - from.tv_nsec) / 1000000;
}

// Standard input, read in blocks; poll gives the timeouts and copes with a
// descriptor left non-blocking by an earlier program.
class StandardInputSource : public ByteSource {
 public:
  StandardInputSource() : terminal_(isatty(STDIN_FILENO) == 1) {}

  std::optional<uint8_t> next(int timeoutMs) override {
    if (position_ < length_) return buffer_[position_++];
    if (ended_) throw BreakRequested(0);
    struct timespec start = monotonicNow();
    for (;;) {
      int waitMs = timeoutMs;
      if (timeoutMs >= 0) {
        long long left = timeoutMs - millisecondsBetween(start, monotonicNow());
        waitMs = left > 0 ? static_cast<int>(left) : 0;
      }
      int ready = waitReadable(waitMs);
      if (ready < 0) {
        if (errno != EINTR && errno != EAGAIN) endOfInput();
        checkBreak();  // a break ends the wait; another signal resumes it
        continue;
      }
      if (ready == 0) return std::nullopt;
      ssize_t got = read(STDIN_FILENO, buffer_, sizeof buffer_);
      if (got > 0) {
        length_ = static_cast<size_t>(got);
        position_ = 1;
        return buffer_[0];
      }
      if (got == 0) endOfInput();
      if (errno == EINTR) {
        checkBreak();
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
      endOfInput();  // EIO: the terminal hung up; anything else: no more input either
    }
  }

 private:
  [[noreturn]] void endOfInput() {
    ended_ = true;
    // A terminal that went away is a hangup, whether or not its SIGHUP has
    // arrived yet (it never does when it is not our controlling terminal).
    if (terminal_ && (pendingBreak() == SIGHUP || hungUp())) {
      requestBreak(SIGHUP);
      throw BreakRequested(SIGHUP);
    }
    throw BreakRequested(0);
  }

  static bool hungUp() {
    struct pollfd input {};
    input.fd = STDIN_FILENO;
    input.events = POLLIN;
    return poll(&input, 1, 0) > 0 && (input.revents & POLLHUP) != 0;
  }

  // Waits with the break signals blocked except inside ppoll, so a signal
  // arriving just before the wait still wakes it. Returns ppoll's result,
  // or -1 with EINTR when a break is already pending.
  static int waitReadable(int timeoutMs) {
    sigset_t breaks, previous;
    sigemptyset(&breaks);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&breaks, s);
    sigprocmask(SIG_BLOCK, &breaks, &previous);
    int result;
    if (pendingBreak() >= 0) {
      result = -1;
      errno = EINTR;
    } else {
      struct pollfd input {};
      input.fd = STDIN_FILENO;
      input.events = POLLIN;
      struct timespec limit {};
      limit.tv_sec = timeoutMs / 1000;
      limit.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000;
      result = ppoll(&input, 1, timeoutMs < 0 ? nullptr : &limit, &previous);
      // A closed descriptor: reading it reports the end of input.
      if (result > 0 && (input.revents & POLLNVAL)) {
        result = -1;
        errno = EBADF;
      }
    }
    int saved = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return result;
  }

  uint8_t buffer_[4096];
  size_t length_ = 0;
  size_t position_ = 0;
  bool ended_ = false;
  bool terminal_;
};

}  // namespace

void openClosedStandardStreams() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is `fd` itself, the ones below being open.
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool standardInputIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

void installSignalHandlers() {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) install(s, onBreakSignal, 0);
  install(SIGPIPE, SIG_IGN, 0);
  install(SIGWINCH, onResize, 0);
  install(SIGCONT, onContinue, 0);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(s, onFatalSignal, SA_RESETHAND);
}

void writeFully(int fd, std::string_view bytes) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    size_t done = 0;
    const int failure = writeToDescriptor(fd, data, left, -1, done);
    data += done;
    left -= done;
    if (failure == 0) return;
    if (failure != EAGAIN && failure != EWOULDBLOCK) return;  // a closed pipe or a hung-up terminal
    struct pollfd out {};
    out.fd = fd;
    out.events = POLLOUT;
    if (poll(&out, 1, -1) < 0 && errno != EINTR) return;
    if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
  }
}

TerminalGuard::TerminalGuard() {
  gRestored = 0;
  // Restore bytes go only where the renderer draws: not to a dumb terminal.
  gOutputIsTerminal = standardScreenOutput() != ScreenOutput::Transcript;
  if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &gSavedMode) == 0) {
    gRawMode = gSavedMode;
    // Bytes as typed: no line editing or echo, Ctrl-V, Ctrl-S and Ctrl-Q as
    // keys, Enter as 13. ISIG stays, so Ctrl-C raises SIGINT (the break);
    // Ctrl-Z and Ctrl-\ become keys instead of stopping or dumping core.
    gRawMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    gRawMode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    gRawMode.c_lflag |= ISIG;
    gRawMode.c_cc[VMIN] = 1;
    gRawMode.c_cc[VTIME] = 0;
    gRawMode.c_cc[VSUSP] = _POSIX_VDISABLE;
    gRawMode.c_cc[VQUIT] = _POSIX_VDISABLE;
    // TCSADRAIN, not TCSAFLUSH: keys typed ahead of the start are kept.
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &gRawMode) == 0) gModeSaved = 1;
  }
  gArmed = 1;
}

TerminalGuard::~TerminalGuard() {
  restoreTerminalNow();
  gArmed = 0;
  gModeSaved = 0;
}

void restoreTerminalNow() noexcept {
  if (!gArmed || gRestored) return;
  gRestored = 1;
  int saved = errno;
  if (gOutputIsTerminal) {
    // Only write(): this runs in signal handlers too.
    size_t done = 0;
    writeToDescriptor(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(kTerminalRestoreSequence),
                      sizeof kTerminalRestoreSequence - 1, -1, done);
  }
  if (gModeSaved) tcsetattr(STDIN_FILENO, TCSADRAIN, &gSavedMode);
  errno = saved;
}

void terminalSize(int& columns, int& rows) {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
    return;
  }
  columns = 80;
  rows = 25;
}

bool terminalResized() noexcept {
  return gResized.exchange(false);
}

std::unique_ptr<ByteSource> makeStandardInputSource() {
  return std::make_unique<StandardInputSource>();
}

}  // namespace vossik
