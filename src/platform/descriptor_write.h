// Writing a whole buffer to a descriptor: the one loop behind files, the
// printer, the terminal and standard error.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace vossik {

// Writes `size` bytes from `data` to `fd`, at `offset` with pwrite when it is
// 0 or more, else at the descriptor's position, retrying after interruptions
// while no break is pending. `done` tells how many bytes went. Returns 0, or
// the errno of the failure: ENOSPC for a write that takes nothing (a full
// disk), EAGAIN for a non-blocking descriptor that is full, EINTR for a write
// cut short by a break. Uses only write and pwrite, so a signal handler may
// call it.
int writeToDescriptor(int fd, const uint8_t* data, size_t size, off_t offset, size_t& done) noexcept;

}  // namespace vossik
