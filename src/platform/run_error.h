// The ways a run ends early: a DOS run-time error, Ctrl-Break (or a signal),
// and an ordinary end from deep inside a command. Only runProgram catches them.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace vossik {

// DOS run-time error numbers, also the exit codes of those failures.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskReadError = 100;   // read past the end of a file of records
inline constexpr int kDiskWriteError = 101;  // also disk full and I/O errors
inline constexpr int kFileNotOpen = 103;
inline constexpr int kInvalidNumericFormat = 106;
inline constexpr int kDivisionByZero = 200;
inline constexpr int kHeapOverflow = 203;  // memory exhausted
// Not a DOS number: a system call interrupted by a pending break (Ctrl-C,
// SIGTERM, SIGHUP) and not tried again. A RunError with it ends the run as
// the break does.
inline constexpr int kInterrupted = -3;

// A failed file, printer or numeric operation. `place` names the operation and
// the file as the sysop knows it, e.g. "open members.cfg". `hint`, when the
// failing operation knows more, says in words what went wrong or what to
// do ("lp not found"); it never changes the error line.
class RunError : public std::exception {
 public:
  RunError(int code, std::string place, std::string hint = "");
  int code() const { return code_; }
  const std::string& place() const { return place_; }
  const std::string& hint() const { return hint_; }
  const char* what() const noexcept override { return line_.c_str(); }

 private:
  int code_;
  std::string place_;
  std::string line_;
  std::string hint_;
};

// "Runtime error N at PLACE." as shown to the sysop.
std::string runErrorLine(int code, const std::string& place);

// Finish, then fail: a failed operation whose work must not be cut short
// (the users read before a bad record still enrolled, the members before a
// failed level drop still marked, the notices written before a failed one
// still flushed and shown) is held here while that work is done; rethrow()
// then ends the run with it as if it had come at once. Also where a failure
// only stops something the run goes on without (users.bak, a printout):
// the caller shows or logs what was held. The first failure held is kept.
class DeferredFailure {
 public:
  // Runs `step`, holding the RunError it throws; true when it ran through.
  // A call a break cut short is no failure to finish after: it goes on at
  // once, to end the run as the break does.
  template <typename Step>
  bool attempt(Step&& step) {
    try {
      step();
      return true;
    } catch (const RunError& error) {
      if (error.code() == kInterrupted) throw;
      hold(error);
      return false;
    }
  }
  void hold(const RunError& error) {
    if (!error_) error_ = error;
  }
  bool held() const { return error_.has_value(); }
  const RunError& error() const { return *error_; }
  // Throws the failure held, if there is one.
  void rethrow() const {
    if (error_) throw *error_;
  }

 private:
  std::optional<RunError> error_;
};

// Ctrl-Break (SIGINT), end of keyboard input, SIGTERM or SIGHUP, noticed at a
// console operation. `signal` is 0 for end of input; the run ends with 255, or
// for SIGTERM and SIGHUP by re-raising the signal.
class BreakRequested : public std::exception {
 public:
  explicit BreakRequested(int signal) : signal_(signal) {}
  int signal() const { return signal_; }
  const char* what() const noexcept override { return "break"; }

 private:
  int signal_;
};

// An ordinary end of the run from inside a command ("Member List Empty", the
// editor's quit), with its exit code.
class RunEnded : public std::exception {
 public:
  explicit RunEnded(int exitCode = 0) : exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }
  const char* what() const noexcept override { return "run ended"; }

 private:
  int exitCode_;
};

// The DOS error number for a failed system call's errno. `writing` picks the
// number for I/O errors on a write (101) rather than on a read (100). EINTR
// is kInterrupted: a call cut short by a signal is retried unless a break is
// pending (retryAfterInterrupt), so one that gives up was cut by a break.
int dosErrorFromErrno(int err, bool writing);

// After a system call failed: true when it was interrupted by a signal and
// no break is pending, so that it is to be tried again. A call blocked in an
// open or a read (a slow network file system, a device) thus ends with the
// break instead of waiting on for ever.
bool retryAfterInterrupt(int err) noexcept;

// The break flag: the only static state of the program. Signal handlers call
// requestBreak; every console operation calls checkBreak, which throws
// BreakRequested once a break is pending.
void requestBreak(int signal) noexcept;
int pendingBreak() noexcept;
void checkBreak();
void clearBreak() noexcept;  // for tests

}  // namespace vossik
