/*
 * Maps system failures to DOS run-time error numbers and their one-line message, and keeps the
 * flag that carries a break from a signal handler to ordinary code. requestBreak sets the flag,
 * and checkBreak turns it into an exception later, outside the handler. retryAfterInterrupt reads
 * the same flag to choose between repeating an interrupted call and giving up.
 */
#include "platform/run_error.h"

#include <cerrno>
#include <csignal>

namespace vossik {

namespace {
// -1 means no break; 0 already counts as one, so the tests below compare against 0.
volatile std::sig_atomic_t gBreakSignal = -1;
}  // namespace

// line_ is built from the member place_, since the parameter has been moved from by then.
RunError::RunError(int code, std::string place, std::string hint)
    : code_(code), place_(std::move(place)), line_(runErrorLine(code_, place_)), hint_(std::move(hint)) {}

std::string runErrorLine(int code, const std::string& place) {
  return "Runtime error " + std::to_string(code) + " at " + place + ".";
}

int dosErrorFromErrno(int err, bool writing) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
      return kAccessDenied;
    case EBADF:
      return kFileNotOpen;
    case ENOMEM:
      return kHeapOverflow;
    case EINTR:
      return kInterrupted;
    default:
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

void requestBreak(int signal) noexcept {
  // A SIGTERM or SIGHUP outranks an earlier Ctrl-Break: the caller must see it.
  if (gBreakSignal <= 0 || signal != SIGINT) gBreakSignal = signal;
}

int pendingBreak() noexcept {
  return gBreakSignal;
}

bool retryAfterInterrupt(int err) noexcept {
  return err == EINTR && gBreakSignal < 0;
}

void checkBreak() {
  int signal = gBreakSignal;
  if (signal >= 0) throw BreakRequested(signal);
}

void clearBreak() noexcept {
  gBreakSignal = -1;
}

}  // namespace vossik
