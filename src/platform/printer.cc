#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/descriptor.h"
#include "platform/descriptor_write.h"
#include "platform/run_error.h"

extern char** environ;

namespace vossik {

namespace {

// Writes all of `bytes`; 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  return writeToDescriptor(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), -1, done);
}

class DevicePrinter : public Printer {
 public:
  explicit DevicePrinter(std::string device) : device_(std::move(device)), place_("print on " + device_) {}

  void print(std::string_view bytes) override {
    int fd;
    do {
      fd = open(device_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    } while (fd < 0 && retryAfterInterrupt(errno));
    // A printer that does not take the job (a device nobody reads) leaves
    // the open or the write waiting; a break ends the run there.
    if (fd < 0 && errno == EINTR) checkBreak();
    if (fd < 0) fail(errno);
    Descriptor file(fd);
    int error = writeAll(file.get(), bytes);
    int closeError = file.close();
    if (error == 0) error = closeError;
    if (error == EINTR) checkBreak();
    if (error != 0) fail(error);
  }

 private:
  // The device's own error is the cause the sysop is told.
  [[noreturn]] void fail(int error) {
    throw RunError(dosErrorFromErrno(error, true), place_, device_ + ": " + std::strerror(error));
  }

  std::string device_;
  std::string place_;
};

constexpr const char* kSpoolerPlace = "print on lp";

// A job the spooler did not take, and why in words: "lp not found", "lp
// refused the job (exit status 1)".
[[noreturn]] void spoolerFailed(std::string cause) {
  throw RunError(kDiskWriteError, kSpoolerPlace, std::move(cause));
}

std::string systemError(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Moves a new descriptor above standard input, output and error, so that
// placing it on the child's standard input cannot clash with them.
int aboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int saved = errno;
  close(fd);
  errno = saved;
  return moved;
}

// Feeds the job to the spooler with SIGPIPE held back: a spooler that quits
// early fails the print, it must not end the program.
int writeToPipe(int fd, std::string_view bytes) {
  sigset_t pipeSignal, previous, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigpending(&pending);
  bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  int error = writeAll(fd, bytes);
  if (error == EPIPE && !wasPending) {
    struct timespec none {};
    sigtimedwait(&pipeSignal, nullptr, &none);  // take back the signal the write raised
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

// Each job runs `lp` (found on PATH, no shell) with the job on its standard
// input. Its messages ("request id is ...") go to the null device, not over
// the screen; its exit status tells whether the job was taken.
class SpoolerPrinter : public Printer {
 public:
  void print(std::string_view bytes) override {
    if (bytes.empty()) return;  // lp refuses an empty job
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) spoolerFailed(systemError("no pipe to lp", errno));
    Descriptor readEnd(aboveStandardStreams(ends[0]));
    Descriptor writeEnd(aboveStandardStreams(ends[1]));
    if (readEnd.get() < 0 || writeEnd.get() < 0) spoolerFailed(systemError("no pipe to lp", errno));

    int spawnError = 0;
    pid_t child = spawnSpooler(readEnd.get(), spawnError);
    readEnd.close();
    int error = child > 0 ? writeToPipe(writeEnd.get(), bytes) : 0;
    writeEnd.close();  // the end of the job for lp
    if (child <= 0)
      spoolerFailed(spawnError == ENOENT ? "lp not found" : systemError("lp cannot be started", spawnError));
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) spoolerFailed(systemError("lp was lost", errno));
    }
    if (error == EINTR) checkBreak();
    if (WIFSIGNALED(status)) spoolerFailed("lp ended by signal " + std::to_string(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      spoolerFailed("lp refused the job (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
    if (error == EPIPE) spoolerFailed("lp stopped reading the job");
    if (error != 0) spoolerFailed(systemError("the job did not reach lp", error));
  }

 private:
  // The child's pid, or -1 when it could not be started, with the reason in
  // `error` (ENOENT: no lp on the PATH).
  static pid_t spawnSpooler(int input, int& error) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    error = posix_spawn_file_actions_init(&actions);
    if (error != 0) return -1;
    error = posix_spawnattr_init(&attributes);
    if (error != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return -1;
    }
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);  // ignored here; lp gets the usual action
    sigemptyset(&none);
    bool ready = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO) == 0 &&
                 posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                 posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                 posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
                 posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                 // Its own process group: a Ctrl-C at the terminal breaks the
                 // run, not a job half sent.
                 posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
                 posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                           POSIX_SPAWN_SETPGROUP) == 0;
    pid_t child = -1;
    char name[] = "lp";
    char* arguments[] = {name, nullptr};
    error = ready ? posix_spawnp(&child, name, &actions, &attributes, arguments, environ) : EINVAL;
    if (error != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
  }
};

}  // namespace

std::unique_ptr<Printer> makeSystemPrinter(std::string device) {
  if (!device.empty()) return std::make_unique<DevicePrinter>(std::move(device));
  return std::make_unique<SpoolerPrinter>();
}

}  // namespace vossik
