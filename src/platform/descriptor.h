// An open descriptor owned by one object, closed on every way out.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace vossik {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // Closes now, keeping errno; returns the errno of a failure, or 0. Linux
  // closes the descriptor even when interrupted, so EINTR counts as closed.
  int close() {
    if (fd_ < 0) return 0;
    const int saved = errno;
    const int result = ::close(fd_);
    const int error = result != 0 && errno != EINTR ? errno : 0;
    errno = saved;
    fd_ = -1;
    return error;
  }
  // Closes the one held, then holds `fd`.
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  // Hands the descriptor over to the caller.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace vossik
