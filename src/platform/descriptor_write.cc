/*
 * Repeats short writes until the buffer is gone or an error stops it.
 */
#include "platform/descriptor_write.h"

#include <unistd.h>

#include <cerrno>

#include "platform/run_error.h"

namespace vossik {

int writeToDescriptor(int fd, const uint8_t* data, size_t size, off_t offset, size_t& done) noexcept {
  done = 0;
  while (done < size) {
    // With `size` 10 at `offset` 100, a first write that takes 4 bytes makes the next ask for 6 at
    // 104.
    ssize_t wrote = offset >= 0 ? pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done))
                                : write(fd, data + done, size - done);
    if (wrote < 0 && retryAfterInterrupt(errno)) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return ENOSPC;
    done += static_cast<size_t>(wrote);
  }
  return 0;
}

}  // namespace vossik
