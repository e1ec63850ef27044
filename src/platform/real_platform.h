// The real platform services of a run, owned together: the terminal
// renderer or the transcript (chosen by what standard output is, TERM and
// the locale's character set), keys from standard input, the system clock,
// the bell speaker, the printer and the file system rooted at the current
// directory.
#pragma once

#include <memory>

#include "platform/directory_owner.h"
#include "platform/platform.h"

namespace vossik {

class RealPlatform {
 public:
  // `user`: whom main made the process work as (becomeOwnerOfCurrentDirectory).
  explicit RealPlatform(RunUser user);
  ~RealPlatform();
  Platform& platform();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vossik
