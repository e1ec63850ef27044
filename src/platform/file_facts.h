// What the configuration check asks of the file system beyond reading
// files: whether a path is there and what it is, whether the user running
// the program may write it, who owns it, and what a directory holds. Paths
// are host paths (Files::hostPath).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vossik {

struct FileFacts {
  bool directory = false;
  bool writable = false;  // by the effective user (read-only file systems included)
  uint32_t owner = 0;
};

// The facts of `hostPath`, following symbolic links; nothing when it
// cannot be looked at (missing, a directory on the way missing, no access).
std::optional<FileFacts> fileFacts(const std::string& hostPath);

// The names in the directory `hostPath` ("." and ".." left out), in no
// particular order; none when it cannot be read.
std::vector<std::string> directoryNames(const std::string& hostPath);

// The effective user of this process, and a user's login name ("uid N"
// when the system knows none).
uint32_t effectiveUser();
std::string userName(uint32_t user);

}  // namespace vossik
