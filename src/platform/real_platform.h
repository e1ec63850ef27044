// The real platform services of a run, owned together: the terminal
// renderer or the transcript (chosen by what standard output is, TERM and
// the locale's character set) or, for a quiet run, neither; keys from
// standard input, the system clock, the bell speaker, the printer and the
// file system rooted at the current directory.
#pragma once

#include <memory>
#include <string>

#include "platform/directory_owner.h"
#include "platform/platform.h"

namespace vossik {

// The directory of the program's installed documentation: the first of
// PREFIX/share/doc/vossik beside the program and the directory the build was
// configured to install it in that exists, else the latter.
std::string documentationDirectory();

class RealPlatform {
 public:
  // `user`: whom main made the process work as (becomeOwnerOfCurrentDirectory).
  // With `quiet`, the screen is neither drawn nor written as a transcript
  // (see QuietSink), and nothing follows it on standard output.
  explicit RealPlatform(RunUser user, bool quiet = false);
  ~RealPlatform();
  Platform& platform();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vossik
